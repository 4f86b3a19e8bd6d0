#include "render/render_debug_log.h"

#include <cstdio>
#include <cstring>

#include "platform/platform_file_system.h"
#include "settings/settings_store.h"

namespace render {

bool appendDebugLogFile(const char* text) {
  if (!text) return false;
  char path[3 * 260];  // UTF-8
  const int n = std::snprintf(path, sizeof path, "%s%c%s.%s", settings::moduleFolder(),
                              platform::kPathSeparator, "ZAX_debug", "log");
  // A path that does not fit would name another file.
  if (n < 0 || static_cast<size_t>(n) >= sizeof path) return false;
  std::FILE* f = platform::openFile(path, "ab");
  if (!f) return false;
  const size_t length = std::strlen(text);
  bool ok = std::fwrite(text, 1, length, f) == length;
  if (length == 0 || text[length - 1] != '\n') ok = std::fputc('\n', f) != EOF && ok;
  return std::fclose(f) == 0 && ok;
}

}  // namespace render
