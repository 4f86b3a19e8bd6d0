// The version rewrite per megabyte of script, against a plain scan of the same text for the
// declaration (std::u16string_view::find) and a copy of it, measured side by side.
#include <benchmark/benchmark.h>

#include <string>

#include "table/table_script.h"

namespace {

constexpr size_t kBytes = 1u << 20;  // one megabyte of UTF-16 text

// A table script of about one megabyte: ordinary lines, with the declaration at where (0..1 of
// the text), or none when where < 0.
std::u16string script(double where) {
  const std::u16string line = u"  If Bumper1.Hit Then AddScore 1000 : PlaySound \"Bumper\" ' ZAX_VERSION Const\r\n";
  std::u16string s;
  const size_t lines = kBytes / 2 / line.size();
  const size_t at = where < 0 ? lines + 1 : size_t(where * double(lines));
  for (size_t i = 0; i < lines; ++i) {
    if (i == at) s += u"Const ZAX_VERSION = 0 ' not loaded\r\n";
    s += line;
  }
  return s;
}

void setBytes(benchmark::State& state, const std::u16string& s) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size() * 2));
}

void BM_Rewrite(benchmark::State& state) {
  const std::u16string s = script(state.range(0) < 0 ? -1.0 : double(state.range(0)) / 100.0);
  std::u16string out;
  for (auto _ : state) {
    benchmark::DoNotOptimize(table::RewriteParsedScript(s, out));
    benchmark::DoNotOptimize(out.data());
  }
  setBytes(state, s);
}
// Declaration at the top, in the middle, at the end, absent.
BENCHMARK(BM_Rewrite)->Arg(0)->Arg(50)->Arg(100)->Arg(-1);

void BM_PlainFind(benchmark::State& state) {
  const std::u16string s = script(-1.0);
  for (auto _ : state) benchmark::DoNotOptimize(std::u16string_view(s).find(table::kVersionDeclaration));
  setBytes(state, s);
}
BENCHMARK(BM_PlainFind);

void BM_Copy(benchmark::State& state) {
  const std::u16string s = script(-1.0);
  std::u16string out;
  for (auto _ : state) {
    out.assign(s);
    benchmark::DoNotOptimize(out.data());
  }
  setBytes(state, s);
}
BENCHMARK(BM_Copy);

}  // namespace

BENCHMARK_MAIN();
