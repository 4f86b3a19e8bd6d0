// Animation sequences as a table script or a .seq file brings them: parsed, written and read
// back, then played.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "table/table_sequence.h"

namespace {

bool modest(const table::AnimSequence (&seqs)[table::kAnimSequenceCount]) {
  for (const table::AnimSequence& s : seqs)
    for (const table::AnimKey& k : s.keys)
      for (double v : k.v)
        if (!(std::fabs(v) < 1e15)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool clearAll = data[0] & 1;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  table::AnimSequence seqs[table::kAnimSequenceCount];
  seqs[1].keys.push_back({{1, 2, 3, 1, 1, 1, 0, 0, 0, 10}});
  const table::SequenceParse p = table::parseSequences(text, seqs, clearAll);
  if (p.errors.size() > table::kMaxSequenceErrors) __builtin_trap();
  for (const table::AnimSequence& s : seqs) {
    if (s.keys.size() > table::kAnimMaxKeys) __builtin_trap();
    for (const table::AnimKey& k : s.keys)
      for (double v : k.v)
        if (!std::isfinite(v)) __builtin_trap();
  }

  // Written and read back: the same keys, rounded to two decimals (durations to whole ms).
  table::AnimSequence back[table::kAnimSequenceCount];
  const table::SequenceParse q = table::parseSequences(table::formatSequences(seqs), back, true);
  if (!q.block || !q.errors.empty()) __builtin_trap();
  for (int s = 0; s < table::kAnimSequenceCount; ++s) {
    if (back[s].keys.size() != seqs[s].keys.size()) __builtin_trap();
    if (!modest(seqs)) continue;
    for (size_t k = 0; k < seqs[s].keys.size(); ++k)
      for (int i = 0; i < 10; ++i) {
        const double a = seqs[s].keys[k].v[i], b = back[s].keys[k].v[i];
        if (std::fabs(a - b) > (i == 9 ? 0.5 : 0.005) + 1e-6 + 1e-12 * std::fabs(a)) __builtin_trap();
      }
  }

  // Played: every frame's placement stays finite for keys of modest size.
  if (!modest(seqs)) return 0;
  table::resetSequencer();
  for (int s = 0; s < table::kAnimSequenceCount; ++s) table::animSequences()[s] = seqs[s];
  const int which = data[0] >> 1 & 3;
  double now = 0;
  for (int f = 0; f < 40; ++f, now += 37.5) {
    if (f == 1) table::startSequence(which, now);
    if (f == 20 && data[0] & 0x80) table::previewKey(which, 0, now);
    double T[9] = {0, 0, 0, 1, 1, 1, 0, 0, 0};
    table::animateTableTransform(T, now);
    for (double v : T)
      if (std::isnan(v)) __builtin_trap();
  }
  return 0;
}
