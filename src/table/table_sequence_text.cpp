// The text form of the animation sequences: parsing (from the table script or a .seq file) and
// writing.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "table/table_sequence.h"

namespace table {
namespace {

bool startsWith(std::string_view s, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return s.size() >= n && std::memcmp(s.data(), prefix, n) == 0;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// One number at s[i]: optional '-', digits, optionally '.' or ',' and fraction digits (at least
// one digit in all). The sign applies to the whole number.
bool readNumber(std::string_view s, size_t& i, double& out) {
  bool negative = false;
  if (i < s.size() && s[i] == '-') {
    negative = true;
    ++i;
  }
  double value = 0;
  bool digits = false;
  while (i < s.size() && isDigit(s[i])) {
    value = value * 10 + (s[i] - '0');
    digits = true;
    ++i;
  }
  if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
    ++i;
    double scale = 0.1;
    while (i < s.size() && isDigit(s[i])) {
      value += (s[i] - '0') * scale;
      scale *= 0.1;
      digits = true;
      ++i;
    }
  }
  if (!digits || !std::isfinite(value)) return false;
  out = negative ? -value : value;
  return true;
}

void addError(SequenceParse& p, int line, const char* text) {
  if (p.errors.size() < kMaxSequenceErrors) p.errors.push_back({line, text});
}

// Large enough for any double in "%.2f" (about 310 characters), so a value is never cut.
void appendf(std::string& out, const char* format, double v) {
  char buf[400];
  const int n = std::snprintf(buf, sizeof buf, format, v);
  if (n > 0) out.append(buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
}

}  // namespace

bool parseKeyLine(std::string_view line, double out[10]) {
  if (!startsWith(line, "'!\t")) return false;
  size_t i = 2;
  double v[10];
  for (int k = 0; k < 10; ++k) {
    // Each number follows at least one tab (more tabs or spaces may follow it).
    if (i >= line.size() || line[i] != '\t') return false;
    while (i < line.size() && (line[i] == '\t' || line[i] == ' ')) ++i;
    if (!readNumber(line, i, v[k])) return false;
  }
  std::memcpy(out, v, sizeof v);
  return true;
}

SequenceParse parseSequences(std::string_view text, AnimSequence (&seqs)[kAnimSequenceCount],
                             bool clearAll) {
  SequenceParse p;
  if (clearAll)
    for (AnimSequence& s : seqs) s.keys.clear();
  const size_t begin = text.find(kAnimBeginMarker);
  if (begin == std::string_view::npos) return p;
  // Line number of the begin marker, for the messages.
  int line = 1;
  for (size_t i = 0; i < begin; ++i)
    if (text[i] == '\n') ++line;
  const size_t end = text.find(kAnimEndMarker, begin);
  if (end == std::string_view::npos) {
    addError(p, line, "Animation sequences without their end marker are ignored");
    return p;
  }
  p.block = true;

  int current = -1;   // sequence receiving keys
  int markers = 0;    // seq markers met
  bool warnedExtra = false, warnedFull = false;
  size_t pos = text.find('\n', begin);
  while (pos != std::string_view::npos && pos < end) {
    ++pos;
    ++line;
    size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos || eol > end) eol = end;
    const std::string_view l = text.substr(pos, eol - pos);
    if (startsWith(l, kAnimSeqMarker)) {
      if (markers < kAnimSequenceCount) {
        current = markers;
        seqs[current].keys.clear();
      } else {
        current = -1;
        if (!warnedExtra) addError(p, line, "More than three sequences: the others are ignored");
        warnedExtra = true;
      }
      ++markers;
    } else if (startsWith(l, "'!\t")) {
      double v[10];
      if (!parseKeyLine(l, v)) {
        addError(p, line, "Key ignored: ten numbers expected");
      } else if (current >= 0) {
        std::vector<AnimKey>& keys = seqs[current].keys;
        if (keys.size() < kAnimMaxKeys) {
          AnimKey k;
          std::memcpy(k.v, v, sizeof v);
          keys.push_back(k);
          ++p.keys;
        } else if (!warnedFull) {
          addError(p, line, "Too many keys: a sequence holds at most 1000");
          warnedFull = true;
        }
      } else if (markers == 0) {
        addError(p, line, "Key ignored: no sequence marker before it");
      }
    }
    pos = eol == end ? std::string_view::npos : eol;
  }
  return p;
}

std::string formatSequences(const AnimSequence (&seqs)[kAnimSequenceCount]) {
  std::string out;
  out += kAnimBeginMarker;
  out += '\n';
  for (const AnimSequence& s : seqs) {
    out += kAnimSeqMarker;
    out += '\n';
    for (const AnimKey& k : s.keys) {
      out += "'!";
      for (int i = 0; i < 9; ++i) appendf(out, "\t%.2f", k.v[i]);
      appendf(out, "\t%.0f", k.v[9]);
      out += '\n';
    }
  }
  out += kAnimEndMarker;
  out += '\n';
  return out;
}

}  // namespace table
