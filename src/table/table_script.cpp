// The version rewrite of table scripts (the script text arrives as UTF-16 from the script engine).
#include "table/table_script.h"

#include <algorithm>
#include <cstdint>
#include <functional>

namespace table {
namespace {

bool g_declared = false;

// The replacement line, widened once (it is ASCII).
const std::u16string& versionLine() {
  static const std::u16string line(kVersionLine.begin(), kVersionLine.end());
  return line;
}

}  // namespace

ScriptRewrite RewriteVersionConstant(std::u16string_view code, std::u16string& out) {
  // One pass with a skip table: scripts run to megabytes and the declaration is usually near the top.
  static const std::boyer_moore_horspool_searcher<std::u16string_view::const_iterator> searcher(
      kVersionDeclaration.begin(), kVersionDeclaration.end());
  const auto hit = std::search(code.begin(), code.end(), searcher);
  if (hit == code.end()) return ScriptRewrite::Unchanged;
  const size_t p = static_cast<size_t>(hit - code.begin());
  const size_t q = code.find(u'\n', p);
  const std::u16string& line = versionLine();
  const size_t rest = q == std::u16string_view::npos ? 0 : code.size() - q;
  // The new text is at most the old one plus the replacement line; checked in 64 bits (the module
  // is 32-bit and the script comes from the table).
  const uint64_t total = uint64_t(p) + uint64_t(line.size()) + uint64_t(rest);
  if (total > uint64_t(out.max_size())) return ScriptRewrite::Unchanged;
  out.clear();
  out.reserve(static_cast<size_t>(total));
  out.append(code.substr(0, p));
  out.append(line);
  if (q == std::u16string_view::npos) return ScriptRewrite::RewrittenToEnd;
  out.append(code.substr(q));
  return ScriptRewrite::Rewritten;
}

bool RewriteParsedScript(std::u16string_view code, std::u16string& out) {
  const ScriptRewrite r = RewriteVersionConstant(code, out);
  g_declared = r != ScriptRewrite::Unchanged;
  return g_declared;
}

bool versionConstantDeclared() { return g_declared; }
void resetVersionConstantDeclared() { g_declared = false; }

}  // namespace table
