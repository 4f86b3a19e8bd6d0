#pragma once
// Model commands: the text a table script sends by opening a file whose name begins with "!ZAX"
// (the rest of the name), parsed into a record and queued until the models are ready and the
// frame processes them.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace table {

enum class CommandKind : int32_t {
  Replace = 0,
  Create = 1,
  Remove = 2,
  Animate = 3,
  Split = 4,
  Position = 5,
  Rotation = 6,
  Scale = 7,
  Z2Y = 8,
  Reflection = 9,
};

enum class AnimateMode : int32_t { Append = 0, Asap = 1, Reset = 2 };

struct ModelCommand {
  CommandKind kind = CommandKind::Replace;
  // REPLACE: group, instance, texture; CREATE: group, instance; REMOVE: texture; SPLIT: group,
  // source letter, target letter; the others: instance.
  std::string s[3];
  // CREATE: x, y, z, rx, ry, rz; SPLIT: first, last; POSITION, ROTATION, SCALE: three values.
  double n[6] = {};
  double scale = 1.0;  // REPLACE, CREATE
  bool flag = false;   // REPLACE, CREATE: z2y; Z2Y, REFLECTION: the flag; ANIMATE: loop
  std::string letters;
  AnimateMode mode = AnimateMode::Append;
};

enum class CommandParse {
  Ok,
  Empty,           // no keyword
  UnknownKeyword,  // dropped silently
  MissingItem,     // fewer items than the keyword needs
  BadNumber,       // a number item that is not a finite decimal number
};

// Parses one command text. Tokens are separated by white space; keywords are upper case and
// compared exactly; trailing items beyond the keyword's last are ignored.
CommandParse parseModelCommand(std::string_view text, ModelCommand& out);

// "1", "TRUE" or "true".
bool commandFlag(std::string_view token);
// A whole token as a finite decimal number.
bool commandNumber(std::string_view token, double& out);

// First in, first out. Commands arrive from the script (the host's thread) and are taken by the
// frame; a script that sends commands while nothing processes them (the models never load) cannot
// grow it beyond kMaxQueued: later commands are dropped and counted.
class CommandQueue {
 public:
  static constexpr size_t kMaxQueued = 4096;
  bool push(ModelCommand c);
  std::vector<ModelCommand> takeAll();
  size_t size() const;
  size_t dropped() const;
  void clear();  // also forgets the dropped count

 private:
  mutable std::mutex mutex_;
  std::deque<ModelCommand> queue_;
  size_t dropped_ = 0;
};

}  // namespace table
