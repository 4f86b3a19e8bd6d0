#pragma once
// Building a Windows command line from separate arguments so that the child's C runtime splits it
// back into the same arguments (quotes around arguments with blanks or quotes; backslashes doubled
// only where they precede a quote).
#include <string>
#include <vector>

namespace launcher {

inline std::string quoteArgument(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, '\\');  // they precede the closing quote
  out.push_back('"');
  return out;
}

inline std::string buildCommandLine(const std::vector<std::string>& args) {
  std::string line;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) line.push_back(' ');
    line += quoteArgument(args[i]);
  }
  return line;
}

}  // namespace launcher
