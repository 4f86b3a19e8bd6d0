// The version rewrite of table scripts: the bytes are read as UTF-16 code units, as the script
// engine hands the text over.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "table/table_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string code(size / 2, u'\0');
  if (!code.empty()) std::memcpy(code.data(), data, code.size() * 2);
  std::u16string out;
  const table::ScriptRewrite r = table::RewriteVersionConstant(code, out);
  if (r == table::ScriptRewrite::Unchanged) {
    if (code.find(table::kVersionDeclaration) != std::u16string::npos) __builtin_trap();
    return 0;
  }
  // The text before the declaration is kept, the replacement line follows, and what is left is
  // the code from the first line feed after the declaration (nothing when there is none).
  const size_t p = code.find(table::kVersionDeclaration);
  const size_t q = code.find(u'\n', p);
  const std::u16string line(table::kVersionLine.begin(), table::kVersionLine.end());
  const std::u16string expected =
      code.substr(0, p) + line + (q == std::u16string::npos ? std::u16string() : code.substr(q));
  if (out != expected) __builtin_trap();
  if ((r == table::ScriptRewrite::RewrittenToEnd) != (q == std::u16string::npos)) __builtin_trap();
  if (table::RewriteParsedScript(code, out) != table::versionConstantDeclared()) __builtin_trap();
  return 0;
}
