#include "table/table_commands.h"

#include <charconv>
#include <cmath>

namespace table {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::vector<std::string_view> tokens(std::string_view text) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isSpace(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && !isSpace(text[i])) ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

struct Keyword {
  std::string_view word;
  CommandKind kind;
  size_t required;  // items after the keyword
};
constexpr Keyword kKeywords[] = {
    {"REPLACE", CommandKind::Replace, 3},   {"CREATE", CommandKind::Create, 8},
    {"REMOVE", CommandKind::Remove, 1},     {"ANIMATE", CommandKind::Animate, 4},
    {"SPLIT", CommandKind::Split, 4},       {"POSITION", CommandKind::Position, 4},
    {"ROTATION", CommandKind::Rotation, 4}, {"SCALE", CommandKind::Scale, 4},
    {"Z2Y", CommandKind::Z2Y, 2},           {"REFLECTION", CommandKind::Reflection, 2},
};

}  // namespace

bool commandFlag(std::string_view t) { return t == "1" || t == "TRUE" || t == "true"; }

bool commandNumber(std::string_view t, double& out) {
  if (t.empty()) return false;
  // from_chars takes no leading '+'; a script may well write one.
  if (t.front() == '+') t.remove_prefix(1);
  if (t.empty() || t.front() == '+') return false;
  double v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

CommandParse parseModelCommand(std::string_view text, ModelCommand& out) {
  const std::vector<std::string_view> tk = tokens(text);
  if (tk.empty()) return CommandParse::Empty;
  const Keyword* key = nullptr;
  for (const Keyword& k : kKeywords)
    if (tk[0] == k.word) key = &k;
  if (!key) return CommandParse::UnknownKeyword;
  if (tk.size() < key->required + 1) return CommandParse::MissingItem;

  ModelCommand c;
  c.kind = key->kind;
  auto numbers = [&](size_t from, size_t count, double* to) {
    for (size_t i = 0; i < count; ++i)
      if (!commandNumber(tk[from + i], to[i])) return false;
    return true;
  };
  // The optional scale and z2y after the last required item of REPLACE and CREATE.
  auto scaleAndZ2y = [&](size_t at) {
    if (tk.size() > at && !commandNumber(tk[at], c.scale)) return false;
    if (tk.size() > at + 1) c.flag = commandFlag(tk[at + 1]);
    return true;
  };
  switch (c.kind) {
    case CommandKind::Replace:
      c.s[0] = tk[1], c.s[1] = tk[2], c.s[2] = tk[3];
      if (!scaleAndZ2y(4)) return CommandParse::BadNumber;
      break;
    case CommandKind::Create:
      c.s[0] = tk[1], c.s[1] = tk[2];
      if (!numbers(3, 6, c.n) || !scaleAndZ2y(9)) return CommandParse::BadNumber;
      break;
    case CommandKind::Remove:
      c.s[0] = tk[1];
      break;
    case CommandKind::Animate:
      c.s[0] = tk[1];
      c.letters = tk[2];
      c.mode = tk[3] == "RESET" ? AnimateMode::Reset : tk[3] == "ASAP" ? AnimateMode::Asap : AnimateMode::Append;
      c.flag = commandFlag(tk[4]);
      break;
    case CommandKind::Split:
      c.s[0] = tk[1];
      if (!numbers(2, 2, c.n)) return CommandParse::BadNumber;
      c.s[1] = tk[4];
      if (tk.size() > 5) c.s[2] = tk[5];
      break;
    case CommandKind::Position:
    case CommandKind::Rotation:
    case CommandKind::Scale:
      c.s[0] = tk[1];
      if (!numbers(2, 3, c.n)) return CommandParse::BadNumber;
      break;
    case CommandKind::Z2Y:
    case CommandKind::Reflection:
      c.s[0] = tk[1];
      c.flag = commandFlag(tk[2]);
      break;
  }
  out = std::move(c);
  return CommandParse::Ok;
}

bool CommandQueue::push(ModelCommand c) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (queue_.size() >= kMaxQueued) {
    ++dropped_;
    return false;
  }
  queue_.push_back(std::move(c));
  return true;
}

std::vector<ModelCommand> CommandQueue::takeAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<ModelCommand> out(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
  queue_.clear();
  return out;
}

size_t CommandQueue::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size();
}
size_t CommandQueue::dropped() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dropped_;
}
void CommandQueue::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.clear();
  dropped_ = 0;
}

}  // namespace table
