#pragma once
// Menu rows. A menu is an item list: an array of row pointers read from index 0 up to the first
// row whose getText returns null (the terminator). Row 0 is the list's title. A row whose
// getInlineList returns a list is followed on screen by that list's rows (it is the last row of
// its own array). Plug-ins create rows and call them through their vtables, so the order of the
// virtual operations and the field layout below must not change.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "table/table_sequence.h"

namespace hud {

class CMenuBase;
using MenuList = CMenuBase**;

inline constexpr size_t kRowTextBytes = 2048;
inline constexpr uint32_t kColourDefault = 0xDFDFDF;
inline constexpr uint32_t kColourInfo = 0xAFAFAF;
inline constexpr uint32_t kColourPlainBack = 0x7F7FFF;
inline constexpr uint32_t kColourSubMenu = 0xFFFFFF;

// Key codes the rows read (Windows virtual-key codes). Navigation keys are the bound ones.
inline constexpr int kKeyBackspace = 8;
inline constexpr int kKeyInsert = 45;
inline constexpr int kKeyDelete = 46;
inline constexpr int kKeyZero = 48;
inline constexpr int kKeyTypedMinus = 109;  // "m": sign toggle
inline constexpr int kKeyTypedPoint = 110;  // "n": decimal point
inline constexpr int kKeyLeftShift = 0xA0;

struct NavKeys {
  int menu = 192, menu2 = 81, left = 37, right = 39, up = 38, down = 40, enter = 13;
};
// The bound navigation keys (the key bindings write them).
NavKeys& navKeys();

// Asynchronous key state of one key (true while held). The default asks the platform; tests
// install their own.
using KeyDownQuery = bool (*)(int virtualKey);
void setKeyDownQuery(KeyDownQuery query);
bool keyDown(int virtualKey);
bool leftShiftDown();

class CMenuBase {
 public:
  const char* help = nullptr;
  MenuList savedList = nullptr;
  CMenuBase* next = nullptr;
  int savedIndex = 0;
  bool notify = false;
  bool (*visibleWhen)() = nullptr;  // the row shows while it returns true (none: always)
  int overlayKind = 0;

  virtual const char* getText();
  virtual bool onKey(int key);
  virtual const char* getHelp();
  virtual bool isSelectable();
  virtual bool isVisible();
  virtual uint32_t getColour();
  virtual void onListChanged(int selectedIndex);
  virtual MenuList getInlineList();
  // Last in the table of virtual functions: the slots before it keep their places. Rows live until
  // the module is unloaded, which deletes them.
  virtual ~CMenuBase() = default;

 protected:
  explicit CMenuBase(const char* helpText = nullptr) : help(helpText) {}
};
#if defined(__i386__) || defined(_M_IX86)
static_assert(sizeof(CMenuBase) == 32, "plug-ins read the row fields at fixed offsets");
#endif

class CMenuInfo : public CMenuBase {
 public:
  const char* text;
  explicit CMenuInfo(const char* text, const char* help = nullptr) : CMenuBase(help), text(text) {}
  const char* getText() override;
  bool isSelectable() override;
  uint32_t getColour() override;
};

class CMenuBack : public CMenuBase {
 public:
  const char* text;
  void (*action)(int key);
  CMenuBack(const char* text, void (*action)(int) = nullptr, const char* help = nullptr)
      : CMenuBase(help), text(text), action(action) {}
  const char* getText() override;
  bool onKey(int key) override;
  uint32_t getColour() override;
};

class CMenuLast : public CMenuBase {
 public:
  CMenuLast() = default;
};

class CMenuChange : public CMenuBase {
 public:
  void (*notifyFn)(int selectedIndex);
  explicit CMenuChange(void (*fn)(int)) : notifyFn(fn) { notify = true; }
  void onListChanged(int selectedIndex) override;
};

class CMenuSubMenu : public CMenuBase {
 public:
  const char* text;
  MenuList child;
  CMenuSubMenu(const char* text, MenuList child, const char* help = nullptr)
      : CMenuBase(help), text(text), child(child) {}
  const char* getText() override;
  bool onKey(int key) override;
  uint32_t getColour() override;
};

class CMenuRoot : public CMenuBase {
 public:
  const char* text;
  int* mode;
  CMenuRoot(const char* text, int* mode, const char* help = nullptr)
      : CMenuBase(help), text(text), mode(mode) {}
  const char* getText() override;
  bool onKey(int key) override;
};

class CMenuValue : public CMenuBase {
 public:
  double step;
  double fastStep;
  const char* format;
  char type;  // 'd' double, 'f' float, 'i' int, 'w' unsigned int
  void* variable;
  CMenuValue(const char* format, char type, void* variable, double step, double fastStep,
             const char* help = nullptr)
      : CMenuBase(help), step(step), fastStep(fastStep), format(format), type(type),
        variable(variable) {}
  const char* getText() override;
  bool onKey(int key) override;
};

// Converts a value in inches to the displayed unit (the unit text says which).
using UnitConvert = double (*)(double value, const char* unitText);

class CMenuValueUnit : public CMenuBase {
 public:
  void* variable;
  double step;
  double fastStep;
  const char* format;
  char type;  // 'd', 'i', 'w'
  UnitConvert convert;
  CMenuValueUnit(const char* format, char type, void* variable, double step, double fastStep,
                 UnitConvert convert, const char* help = nullptr)
      : CMenuBase(help), variable(variable), step(step), fastStep(fastStep), format(format),
        type(type), convert(convert) {}
  const char* getText() override;
  bool onKey(int key) override;
};

class CMenuValueReal : public CMenuBase {
 public:
  double* hostPosition;      // 3 doubles, host units
  double* physicalPosition;  // 3 doubles, inches
  int component;             // 0-2
  int direction;             // 2: the physical position leads when shown
  double step;
  double fastStep;
  const char* format;
  CMenuValueReal(const char* format, double* hostPosition, double* physicalPosition, int component,
                 int direction, double step, double fastStep, const char* help = nullptr);
  ~CMenuValueReal();
  const char* getText() override;
  bool onKey(int key) override;
};

class CMenuSwitchMenu : public CMenuBase {
 public:
  const char* const* values;
  int lastIndex;
  const char* format;
  MenuList* lists;  // per value, or null
  bool arrows;
  int* selection;
  CMenuSwitchMenu(const char* format, const char* const* values, int count, int* selection,
                  MenuList* lists = nullptr, const char* help = nullptr);
  const char* getText() override;
  bool onKey(int key) override;
};

class CMenuSwitchSubmenu : public CMenuBase {
 public:
  const char* const* values;
  int lastIndex;
  const char* format;
  int* selection;
  MenuList* lists;  // per value, or null
  CMenuSwitchSubmenu(const char* format, const char* const* values, int count, int* selection,
                     MenuList* lists, const char* help = nullptr)
      : CMenuBase(help), values(values), lastIndex(count - 1), format(format),
        selection(selection), lists(lists) {}
  const char* getText() override;
  bool onKey(int key) override;
  MenuList getInlineList() override;
};

class CMenuPoint : public CMenuBase {
 public:
  double* x;
  double* y;
  double* z;
  const char* format;
  CMenuPoint(const char* format, double* x, double* y, double* z, const char* help = nullptr)
      : CMenuBase(help), x(x), y(y), z(z), format(format) {}
  const char* getText() override;
  bool isSelectable() override;
  uint32_t getColour() override;
};

class CMenuKey : public CMenuBase {
 public:
  const char* format;
  int* keyCode;
  void (*capture)();
  CMenuKey(const char* format, int* keyCode, void (*capture)() = nullptr, const char* help = nullptr)
      : CMenuBase(help), format(format), keyCode(keyCode), capture(capture) {}
  const char* getText() override;
  bool onKey(int key) override;
  uint32_t getColour() override;
};

class CMenu4F : public CMenuBase {
 public:
  const char* format;
  float* components;  // up to four
  double minimum;
  double maximum;
  CMenu4F(const char* format, float* components, double minimum, double maximum,
          const char* help = nullptr)
      : CMenuBase(help), format(format), components(components), minimum(minimum),
        maximum(maximum) {}
  const char* getText() override;
  bool onKey(int key) override;
};

// One key of an animation sequence: translation, scale, rotation (degrees), duration (ms). The
// sequences are the sequencer's own.
using AnimKey = table::AnimKey;
using AnimSequence = table::AnimSequence;
using table::kAnimMaxKeys;

class CMenuAnim : public CMenuBase {
 public:
  AnimSequence* sequence;
  int rowOffset;
  int visibleRows;
  CMenuAnim(AnimSequence* sequence, int rowOffset, int visibleRows, const char* help = nullptr)
      : CMenuBase(help), sequence(sequence), rowOffset(rowOffset), visibleRows(visibleRows) {}
  const char* getText() override;
  bool onKey(int key) override;
};

// The row as a CMenuValueReal when it is one (rows may come from plug-ins, so no RTTI).
CMenuValueReal* asValueRealRow(CMenuBase* row);

// Shared editor state of the classes above.
extern int menu4fComponent;   // 0-3
extern int animFirstRow;      // first visible record of the sequence editor
extern int animColumn;        // 0-9

// Cabinet conversions between physical inches and host space, filled by the cabinet geometry.
// The real-world rows convert with the cabinet's RealToFp and FpToReal; tests may put stand-ins in
// their place (null gives the cabinet's back).
using PositionConvert = void (*)(const double* src, double* dst);
void setCabinetConversions(PositionConvert realToFp, PositionConvert fpToReal);

// The unit text of the "Units" setting: "#r65##-cm" or "#r65##-inch".
const char* unitText();

// Formats into buf (cut at its size); the format is used only when its conversions match the
// arguments the row gives (number and kind), otherwise the format is shown as plain text.
void formatRow(char* buf, size_t size, const char* format, const char* kinds, ...);

}  // namespace hud
