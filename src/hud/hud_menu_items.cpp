/*
 * Gives each kind of menu row its text and key handling. getText formats into a static buffer per
 * class through formatRow, which falls back to the raw format when its conversions do not match
 * the arguments. onKey edits the bound variable using the bound navigation keys and clears
 * settings::settingsSaved on a change. Rows share editor state through menu4fComponent,
 * animFirstRow and animColumn, and through g_inSelectionCheck, which lets CMenu4F and CMenuAnim
 * look up whether they are selected without recursing. CMenuValueReal rows register themselves so
 * asValueRealRow can recognise them without RTTI.
 */
#include "camera/camera_geometry.h"
#include "hud/hud_menu_items.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "hud/hud_menu_nav.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"
#include "tracking/tracking_clock.h"

namespace hud {

// One index shared by every CMenu4F row, so the highlighted component carries over when the
// selection moves to another such row.
int menu4fComponent = 0;
int animFirstRow = 0;
int animColumn = 0;

namespace {
// Defaults of the real-world conversions; setCabinetConversions replaces them and puts these back
// when given null.
PositionConvert g_realToFp = camera::RealToFp;
// Rows whose text depends on being selected look themselves up in the current list; the walk
// calls getText of every row, so during that walk they answer without the lookup.
bool g_inSelectionCheck = false;

// Raises the flag around the lookup so the getText calls made during the walk return early instead
// of calling isSelectedRow again.
bool isSelectedRow(CMenuBase* self) {
  g_inSelectionCheck = true;
  CMenuBase* row = menuRowAt(currentList, selectedIndex);
  g_inSelectionCheck = false;
  return row == self;
}
PositionConvert g_fpToReal = camera::FpToReal;

// Conversion kinds: 'd' a double argument, 'i' an int, 's' a string.
char conversionKind(char c) {
  // The 'l' length prefix is skipped by the caller before this is asked; '%c' counts as int
  // because a char argument is promoted to int.
  switch (c) {
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
      return 'd';
    case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': case 'c':
      return 'i';
    case 's':
      return 's';
    default:
      return 0;
  }
}

// True when every conversion of format takes the argument kind at its position (fewer
// conversions than arguments is fine: the rest is ignored).
bool formatFits(const char* format, const char* kinds) {
  // Example: "%5.2f %s" with kinds "ds" passes ('f' maps to 'd', then 's'), while "%d" with kinds
  // "d" fails because 'd' maps to 'i'. "%%" is skipped and counts as no conversion.
  size_t used = 0, given = std::strlen(kinds);
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p && std::strchr("-+ #0", *p)) ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') {
      ++p;
      while (*p >= '0' && *p <= '9') ++p;
    }
    if (*p == 'l') ++p;  // "%lf" and "%ld"
    char k = conversionKind(*p);
    if (!k || used >= given || kinds[used] != k) return false;
    ++used;
    if (!*p) return false;
  }
  return true;
}

// A null variable or an unknown type letter reads as 0.
double readVar(const void* var, char type) {
  if (!var) return 0;
  switch (type) {
    case 'd': return *static_cast<const double*>(var);
    case 'f': return *static_cast<const float*>(var);
    case 'i': return *static_cast<const int*>(var);
    case 'w': return *static_cast<const unsigned*>(var);
    default: return 0;
  }
}

void writeVar(void* var, char type, double v) {
  if (!var) return;
  switch (type) {
    case 'd': *static_cast<double*>(var) = v; break;
    case 'f': *static_cast<float*>(var) = static_cast<float>(v); break;
    case 'i': {
      // Truncation toward zero, kept inside the type.
      double t = std::trunc(v);
      // The negated test also catches NaN, which becomes the minimum; for example 3e9 is stored as
      // 2147483647 and -2.7 as -2.
      if (!(t >= -2147483648.0)) t = -2147483648.0;
      if (t > 2147483647.0) t = 2147483647.0;
      *static_cast<int*>(var) = static_cast<int>(t);
      break;
    }
    case 'w': {
      double t = std::trunc(v);
      // NaN and negatives become 0; for example -1.5 is stored as 0.
      if (!(t >= 0)) t = 0;
      if (t > 4294967295.0) t = 4294967295.0;
      *static_cast<unsigned*>(var) = static_cast<unsigned>(t);
      break;
    }
    default: break;
  }
}

// Holding left Shift switches to the larger step.
double currentStep(double step, double fastStep) { return leftShiftDown() ? fastStep : step; }

// Left / Right / "0" on a number; returns true when the value changed hands.
bool stepValue(int key, double& v, double step, double typed) {
  // Keys other than left, right and zero leave v alone and return false, so the caller writes
  // nothing back and the saved flag stays as it is.
  const NavKeys& k = navKeys();
  if (key == k.left) v -= step;
  else if (key == k.right) v += step;
  else if (key == kKeyZero) v = typed;
  else return false;
  settings::settingsSaved = false;
  return true;
}

// A units value of 1 selects centimetres; any other value shows inches.
bool centimetres() { return settings::globalBlock().units == 1; }

// clampSwitch writes an over-large selection back to the variable, while shownIndex only computes
// an index and also raises negatives to 0.
void clampSwitch(int* sel, int last) {
  if (sel && *sel > last) *sel = last;
}
int shownIndex(const int* sel, int last) {
  int v = sel ? *sel : 0;
  if (v > last) v = last;
  return v < 0 ? 0 : v;
}
}  // namespace

// --- helpers ---

void formatRow(char* buf, size_t size, const char* format, const char* kinds, ...) {
  // A mismatched format is printed through "%s", so its conversions are shown as text and never
  // read from the arguments.
  if (!buf || size == 0) return;
  if (!format) {
    buf[0] = '\0';
    return;
  }
  if (!formatFits(format, kinds)) {
    std::snprintf(buf, size, "%s", format);
    return;
  }
  va_list ap;
  va_start(ap, kinds);
  std::vsnprintf(buf, size, format, ap);
  va_end(ap);
}

void setCabinetConversions(PositionConvert realToFp, PositionConvert fpToReal) {
  // A null argument restores the cabinet's own conversion for that direction.
  g_realToFp = realToFp ? realToFp : camera::RealToFp;
  g_fpToReal = fpToReal ? fpToReal : camera::FpToReal;
}

const char* unitText() { return centimetres() ? "#r65##-cm" : "#r65##-inch"; }

// --- CMenuBase ---

const char* CMenuBase::getText() { return nullptr; }
bool CMenuBase::onKey(int) { return false; }
const char* CMenuBase::getHelp() { return help; }
bool CMenuBase::isSelectable() { return true; }
bool CMenuBase::isVisible() { return visibleWhen ? visibleWhen() : true; }
uint32_t CMenuBase::getColour() { return kColourDefault; }
void CMenuBase::onListChanged(int) {}
MenuList CMenuBase::getInlineList() { return nullptr; }

// --- simple rows ---

const char* CMenuInfo::getText() { return text ? text : ""; }
bool CMenuInfo::isSelectable() { return false; }
uint32_t CMenuInfo::getColour() { return kColourInfo; }

const char* CMenuBack::getText() { return text ? text : ""; }
bool CMenuBack::onKey(int key) {
  // Enter runs the row's action when it has one, otherwise goes back one level; every other key is
  // ignored.
  if (key != navKeys().enter) return false;
  if (action) action(key);
  else menuBack();
  return false;
}
// Rows without an action get the plain back colour, which the breadcrumb drawing looks for.
uint32_t CMenuBack::getColour() { return action ? kColourDefault : kColourPlainBack; }

void CMenuChange::onListChanged(int selectedIndex) {
  if (notifyFn) notifyFn(selectedIndex);
}

const char* CMenuSubMenu::getText() { return text ? text : ""; }
bool CMenuSubMenu::onKey(int key) {
  if (key == navKeys().enter && child) menuEnter(this, child);
  return false;
}
uint32_t CMenuSubMenu::getColour() { return kColourSubMenu; }

const char* CMenuRoot::getText() { return text ? text : ""; }
bool CMenuRoot::onKey(int key) {
  if (!mode) return false;
  const NavKeys& k = navKeys();
  // mode stays within 0 to rootListCount - 1; after any key the list at that mode becomes current
  // when it is non-null.
  if (key == k.left && *mode > 0) --*mode;
  else if (key == k.right && *mode < rootListCount - 1) ++*mode;
  if (*mode >= 0 && *mode < rootListCount && rootLists[*mode]) currentList = rootLists[*mode];
  return false;
}

// --- value rows ---

const char* CMenuValue::getText() {
  // One buffer shared by all CMenuValue rows, so each returned text is valid only until the next
  // call.
  static char buf[kRowTextBytes];
  double v = readVar(variable, type);
  // Integer types are passed with kind "i" so that "%d"-style formats pass formatFits; other types
  // go through as a double with kind "d".
  if (type == 'i' || type == 'w') {
    int iv = type == 'i' ? (variable ? *static_cast<int*>(variable) : 0)
                         : static_cast<int>(variable ? *static_cast<unsigned*>(variable) : 0u);
    formatRow(buf, sizeof buf, format, "i", iv);
  } else {
    formatRow(buf, sizeof buf, format, "d", v);
  }
  return buf;
}

bool CMenuValue::onKey(int key) {
  double v = readVar(variable, type);
  // The value is stepped as a double and written back through writeVar, which truncates and clamps
  // for the integer types.
  if (stepValue(key, v, currentStep(step, fastStep), typedValue)) writeVar(variable, type, v);
  return false;
}

const char* CMenuValueUnit::getText() {
  static char buf[kRowTextBytes];
  const char* unit = unitText();
  double v = readVar(variable, type);
  // convert gets the stored value in inches and the unit text; without it the stored value is
  // shown as is.
  double shown = convert ? convert(v, unit) : v;
  formatRow(buf, sizeof buf, format, "ds", shown, unit);
  return buf;
}

bool CMenuValueUnit::onKey(int key) {
  double v = readVar(variable, type);
  double typed = typedValue;
  // The typed number is divided by the displayed size of one inch: if convert(1.0) gives 2.54,
  // typing 10 stores about 3.94. A zero factor leaves the typed value unchanged.
  if (key == kKeyZero && convert) {
    // A typed number is in the displayed unit.
    double one = convert(1.0, unitText());
    typed = one != 0 ? typedValue / one : typedValue;
  }
  if (stepValue(key, v, currentStep(step, fastStep), typed)) writeVar(variable, type, v);
  return false;
}

namespace {
// Registry of the live CMenuValueReal rows: the constructor adds each row, the destructor removes
// it, and asValueRealRow checks membership against this list.
std::vector<CMenuValueReal*>& realRows() {
  static std::vector<CMenuValueReal*> rows;
  return rows;
}
}  // namespace

CMenuValueReal::CMenuValueReal(const char* format, double* hostPosition, double* physicalPosition,
                               int component, int direction, double step, double fastStep,
                               const char* help)
    : CMenuBase(help), hostPosition(hostPosition), physicalPosition(physicalPosition),
      component(component), direction(direction), step(step), fastStep(fastStep),
      format(format) {
  realRows().push_back(this);
}

CMenuValueReal::~CMenuValueReal() {
  auto& rows = realRows();
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i] == this) {
      rows.erase(rows.begin() + static_cast<long>(i));
      break;
    }
}

CMenuValueReal* asValueRealRow(CMenuBase* row) {
  for (CMenuValueReal* r : realRows())
    if (r == row) return r;
  return nullptr;
}

const char* CMenuValueReal::getText() {
  static char buf[kRowTextBytes];
  // The component index is clamped to 0-2 before indexing the three doubles.
  int c = component < 0 ? 0 : (component > 2 ? 2 : component);
  if (hostPosition && physicalPosition) {
    // Before each display, direction 2 pushes the physical position into host space; any other
    // direction refreshes the physical position from the host one.
    if (direction == 2) {
      if (g_realToFp) g_realToFp(physicalPosition, hostPosition);
    } else if (g_fpToReal) {
      g_fpToReal(hostPosition, physicalPosition);
    }
  }
  double v = physicalPosition ? physicalPosition[c] : 0;
  // Inches are shown in centimetres when that unit is set: 10 inches show as 25.4.
  if (centimetres()) v *= 2.54;
  formatRow(buf, sizeof buf, format, "ds", v, unitText());
  return buf;
}

bool CMenuValueReal::onKey(int key) {
  if (!physicalPosition) return false;
  int c = component < 0 ? 0 : (component > 2 ? 2 : component);
  // A typed centimetre value is stored in inches: 25.4 becomes 10.
  double typed = centimetres() ? typedValue / 2.54 : typedValue;
  // The physical component is edited in place, then the host position is recomputed from it.
  if (stepValue(key, physicalPosition[c], currentStep(step, fastStep), typed) && hostPosition &&
      g_realToFp)
    g_realToFp(physicalPosition, hostPosition);
  return false;
}

// --- switches ---

CMenuSwitchMenu::CMenuSwitchMenu(const char* format, const char* const* values, int count,
                                 int* selection, MenuList* lists, const char* help)
    : CMenuBase(help), values(values), lastIndex(count - 1), format(format), lists(lists),
      arrows(true), selection(selection) {
  // Arrows are added only when no value contains '<' or '>' itself.
  for (int i = 0; values && i < count; ++i)
    if (values[i] && (std::strchr(values[i], '<') || std::strchr(values[i], '>'))) arrows = false;
}

const char* CMenuSwitchMenu::getText() {
  static char wrapped[kRowTextBytes];
  static char buf[kRowTextBytes];
  if (!values || lastIndex < 0) return "";
  // An over-large selection is written back clamped before the text is built.
  clampSwitch(selection, lastIndex);
  int i = shownIndex(selection, lastIndex);
  const char* v = values[i] ? values[i] : "";
  if (arrows) {
    // With three values, index 0 shows "A >", index 1 "< B >" and index 2 "< C"; a single value
    // shows "A >".
    const char* pattern = i == 0 ? "%s >" : (i == lastIndex ? "< %s" : "< %s >");
    std::snprintf(wrapped, sizeof wrapped, pattern, v);
    v = wrapped;
  }
  formatRow(buf, sizeof buf, format, "s", v);
  return buf;
}

bool CMenuSwitchMenu::onKey(int key) {
  if (!selection) return false;
  const NavKeys& k = navKeys();
  if (key == k.left && *selection > 0) --*selection;
  else if (key == k.right && *selection < lastIndex) ++*selection;
  // When the row has per-value lists, the list of the value now selected becomes current.
  if (lists && *selection >= 0 && *selection <= lastIndex && lists[*selection])
    currentList = lists[*selection];
  return false;
}

const char* CMenuSwitchSubmenu::getText() {
  static char buf[kRowTextBytes];
  if (!values || lastIndex < 0) return "";
  int i = shownIndex(selection, lastIndex);
  formatRow(buf, sizeof buf, format, "s", values[i] ? values[i] : "");
  return buf;
}

bool CMenuSwitchSubmenu::onKey(int key) {
  if (!selection) return false;
  const NavKeys& k = navKeys();
  if (key == k.left && *selection > 0) --*selection;
  else if (key == k.right && *selection < lastIndex) ++*selection;
  return false;
}

// The list shown inline after this row follows the current selection, using the same clamped index
// as the text.
MenuList CMenuSwitchSubmenu::getInlineList() {
  if (!lists || lastIndex < 0) return nullptr;
  return lists[shownIndex(selection, lastIndex)];
}

// --- read-only and key rows ---

const char* CMenuPoint::getText() {
  static char buf[kRowTextBytes];
  // Missing coordinates are shown as 0.
  formatRow(buf, sizeof buf, format, "ddd", x ? *x : 0.0, y ? *y : 0.0, z ? *z : 0.0);
  return buf;
}
bool CMenuPoint::isSelectable() { return false; }
uint32_t CMenuPoint::getColour() { return kColourInfo; }

const char* CMenuKey::getText() {
  static char name[32];
  static char buf[kRowTextBytes];
  int code = keyCode ? *keyCode : 0;
  // Letters and digits are shown quoted as their character, others as the number: 65 shows "A" in
  // quotes, 112 shows 112.
  if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
    std::snprintf(name, sizeof name, "\"%c\"", code);
  else
    std::snprintf(name, sizeof name, "%d", code);
  formatRow(buf, sizeof buf, format, "s", name);
  return buf;
}
bool CMenuKey::onKey(int key) {
  // Enter starts the capture when the row has one, otherwise goes back one level.
  if (key != navKeys().enter) return false;
  if (capture) capture();
  else menuBack();
  return false;
}
uint32_t CMenuKey::getColour() { return capture ? kColourDefault : kColourPlainBack; }

// --- four floats ---

namespace {
// Builds the highlighted format for component k; returns the number of conversions seen.
int highlightFormat(const char* format, int k, char* out, size_t size) {
  // Writes at most size - 1 characters and always terminates the output.
  size_t o = 0;
  auto put = [&](char c) {
    if (o + 1 < size) out[o++] = c;
  };
  auto puts = [&](const char* s) {
    while (*s) put(*s++);
  };
  int conv = 0;
  const char* p = format;
  while (*p) {
    // A literal "%%" is copied whole and counts as no conversion.
    if (p[0] == '%' && p[1] == '%') {
      put('%');
      put('%');
      p += 2;
      continue;
    }
    if (*p != '%') {
      put(*p++);
      continue;
    }
    // The k-th conversion goes inside the brackets together with any text up to the next '#'. That
    // '#' is dropped, and the text up to and including the following '#' is kept before the
    // closing code.
    if (conv == k) {
      // "#+[" conversion "]#", the following field code up to its "#", then "#-".
      puts("#+[");
      while (*p && *p != '#') put(*p++);
      puts("]#");
      if (*p == '#') ++p;
      while (*p && *p != '#') put(*p++);
      if (*p == '#') put(*p++);
      puts("#-");
    } else {
      // Other conversions copy only their '%' here; the characters after it are copied as plain
      // text in later passes.
      put(*p++);
    }
    ++conv;
  }
  out[o] = '\0';
  return conv;
}
}  // namespace

const char* CMenu4F::getText() {
  static char fmt[kRowTextBytes];
  static char buf[kRowTextBytes];
  if (!format || !components) return "";
  // During the selection lookup the raw format is returned, so no nested lookup starts.
  if (g_inSelectionCheck) return format;
  bool selected = isSelectedRow(this);
  const char* use = format;
  if (selected) {
    if (menu4fComponent < 0) menu4fComponent = 0;
    if (menu4fComponent > 3) menu4fComponent = 3;
    int n = highlightFormat(format, menu4fComponent, fmt, sizeof fmt);
    // A component past the last conversion is moved onto it and the format rebuilt: with three
    // conversions, component 3 becomes 2.
    if (n > 0 && n < menu4fComponent + 1) {
      menu4fComponent = n - 1;
      highlightFormat(format, menu4fComponent, fmt, sizeof fmt);
    }
    use = fmt;
  }
  formatRow(buf, sizeof buf, use, "dddd", static_cast<double>(components[0]),
            static_cast<double>(components[1]), static_cast<double>(components[2]),
            static_cast<double>(components[3]));
  return buf;
}

bool CMenu4F::onKey(int key) {
  if (!components) return false;
  if (menu4fComponent < 0) menu4fComponent = 0;
  if (menu4fComponent > 3) menu4fComponent = 3;
  float& v = components[menu4fComponent];
  const NavKeys& k = navKeys();
  double nv = v;
  bool set = false;
  // Without Shift, left and right move between components 0-3. With Shift they change the
  // highlighted component by 0.01, whatever the row's range.
  if (key == k.left || key == k.right) {
    if (leftShiftDown()) {
      nv = v + (key == k.left ? -0.01 : 0.01);
      set = true;
    } else if (key == k.left) {
      if (menu4fComponent > 0) --menu4fComponent;
    } else if (menu4fComponent < 3) {
      ++menu4fComponent;
    }
  } else if (key == kKeyZero) {
    nv = typedValue;
    set = true;
  }
  if (set) {
    // Both a stepped and a typed value are clamped to the row's minimum and maximum before being
    // stored.
    if (nv < minimum) nv = minimum;
    if (nv > maximum) nv = maximum;
    v = static_cast<float>(nv);
    settings::settingsSaved = false;
  }
  return false;
}

// --- animation sequence editor ---

namespace {
// Column names of the ten values of a key; column 9 is the duration and is shown without decimals.
const char* const kAnimNames[10] = {"TX", "TY", "TZ", "SX", "SY", "SZ", "RX", "RY", "RZ", "T"};

// The built format holds a record-number conversion and one value conversion for the selected
// column, matching the "id" kinds passed when the record row is drawn.
void animFormat(int column, char* out, size_t size) {
  size_t o = 0;
  auto puts = [&](const char* s) {
    while (*s && o + 1 < size) out[o++] = *s++;
  };
  puts("#-%2d:#- ");
  for (int i = 0; i < column; ++i) {
    puts(kAnimNames[i]);
    puts(" ");
  }
  puts("#+#+[#-#-");
  puts(kAnimNames[column]);
  puts(column == 9 ? ":#+#+ %.0f ]#r120##-#-" : ":#+#+ %.2f ]#r120##-#-");
  for (int i = column + 1; i < 10; ++i) {
    puts(" ");
    puts(kAnimNames[i]);
  }
  out[o] = '\0';
}

int animMaxFirst(int count, int visible) {
  // The limit leaves room for the End row: with 10 keys and 4 visible rows the first row is at
  // most 7, showing records 7, 8, 9 and End.
  int m = count - visible + 1;
  return m < 0 ? 0 : m;
}
}  // namespace

const char* CMenuAnim::getText() {
  static char fmt[256];
  static char buf[kRowTextBytes];
  // Rows without a sequence, and every row during the selection lookup, show the plain divider.
  if (!sequence || g_inSelectionCheck) return "#-#----#m350#";
  int count = static_cast<int>(sequence->keys.size());
  // Keeps the scroll position in range after records were deleted.
  if (animFirstRow > animMaxFirst(count, visibleRows)) animFirstRow = animMaxFirst(count, visibleRows);
  if (animFirstRow < 0) animFirstRow = 0;
  int record = animFirstRow + rowOffset;
  // A selected row past the End row moves the selection up by its overshoot: with 2 keys, first
  // row 0 and rowOffset 3, the record is 3, so selectedIndex drops by 1.
  if (record > count && isSelectedRow(this)) {
    // Keep the selection on the records (the end row at most).
    int back = record - count;
    selectedIndex = selectedIndex - back < 0 ? 0 : selectedIndex - back;
  }
  if (animColumn < 0) animColumn = 0;
  if (animColumn > 9) animColumn = 9;
  if (record < count) {
    // The selected key of one of the sequencer's sequences: the table moves to it.
    const AnimSequence* seqs = table::animSequences();
    // The preview runs only when the sequence lies inside the sequencer's own array, whose offset
    // gives the sequence number.
    if (isSelectedRow(this) && sequence >= seqs && sequence < seqs + table::kAnimSequenceCount)
      table::previewKey(static_cast<int>(sequence - seqs), record, tracking::trackingNowMs());
    animFormat(animColumn, fmt, sizeof fmt);
    formatRow(buf, sizeof buf, fmt, "id", record + 1, sequence->keys[record].v[animColumn]);
  } else if (record == count) {
    double total = 0;
    // Durations are kept in milliseconds; the total is shown in seconds.
    for (const AnimKey& k : sequence->keys) total += k.v[9];
    formatRow(buf, sizeof buf, "#-#---- End --- Total Time: %.3f s ---#m350#", "d", total / 1000);
  } else {
    // Rows past the End row show the divider; its format has no conversions, matching the empty
    // kinds.
    formatRow(buf, sizeof buf, "#-#----#m350#", "");
  }
  return buf;
}

bool CMenuAnim::onKey(int key) {
  if (!sequence) return false;
  auto& keys = sequence->keys;
  int count = static_cast<int>(keys.size());
  int record = animFirstRow + rowOffset;
  const NavKeys& k = navKeys();
  if (key == k.left) {
    if (animColumn > 0) --animColumn;
  } else if (key == k.right) {
    if (animColumn < 9) ++animColumn;
  } else if (key == kKeyDelete) {
    // Delete removes this row's record; the End row and rows past it delete nothing.
    if (record >= 0 && record < count) keys.erase(keys.begin() + record);
  } else if (key == kKeyInsert) {
    if (keys.size() < kAnimMaxKeys) {
      // New keys have no translation or rotation, a scale of 1 and a duration of 1000 ms. They go
      // before this row's record, or at the end from the End row, up to kAnimMaxKeys.
      AnimKey fresh{{0, 0, 0, 1, 1, 1, 0, 0, 0, 1000}};
      if (record >= 0 && record < count) keys.insert(keys.begin() + record, fresh);
      else keys.push_back(fresh);
    }
  } else if (key == kKeyZero) {
    // A typed value goes into the selected column of this row's record only.
    if (record >= 0 && record < count) {
      int c = animColumn < 0 ? 0 : (animColumn > 9 ? 9 : animColumn);
      keys[record].v[c] = typedValue;
    }
  } else if (key == k.up && rowOffset == 0) {
    if (animFirstRow > 0) {
      --animFirstRow;
      return true;
    }
  } else if (key == k.down && rowOffset == visibleRows - 1) {
    if (animFirstRow < animMaxFirst(count, visibleRows)) {
      ++animFirstRow;
      return true;
    }
  }
  return false;
}

}  // namespace hud
