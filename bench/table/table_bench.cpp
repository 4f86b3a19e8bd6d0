// Table reading speed against the raw work it cannot avoid, measured in one run.
//
//   table_bench [path] [images] [image bytes]
//
// Writes a table of many LZO-compressed images (about 50 MB by default) with the test-side
// compound-file writer, then measures, median of several runs with a warm page cache:
//  - ReadTableFile (dimensions and script) against reading the table data stream's bytes plus
//    decompressing the script with liblzo2;
//  - ScanTableImages against reading the whole file plus liblzo2's decompression of every image;
//  - the peak of live heap memory during the scan against the largest stream.
#include <lzo/lzo1x.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "cfb_builder.h"
#include "table/table_reader.h"
#include "test_helpers.h"

// Live heap bytes through operator new (the reader's buffers; LZO allocates nothing).
static std::atomic<size_t> g_live{0}, g_peak{0};
static void* track(size_t n) {
  void* p = std::malloc(n + 16);
  if (!p) throw std::bad_alloc();
  *static_cast<size_t*>(p) = n;
  size_t now = g_live += n;
  size_t peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  return static_cast<char*>(p) + 16;
}
static void untrack(void* p) {
  if (!p) return;
  char* base = static_cast<char*>(p) - 16;
  g_live -= *reinterpret_cast<size_t*>(base);
  std::free(base);
}
void* operator new(size_t n) { return track(n); }
void* operator new[](size_t n) { return track(n); }
void operator delete(void* p) noexcept { untrack(p); }
void operator delete[](void* p) noexcept { untrack(p); }
void operator delete(void* p, size_t) noexcept { untrack(p); }
void operator delete[](void* p, size_t) noexcept { untrack(p); }

using namespace cfbtest;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Pixel data that LZO compresses about two to one: runs of repeated bytes between noise.
std::vector<uint8_t> picture(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  uint32_t x = seed * 2654435761u + 1;
  size_t i = 0;
  while (i < n) {
    x = x * 1664525u + 1013904223u;
    size_t run = (x >> 28) + 1;
    uint8_t value = static_cast<uint8_t>(x >> 16);
    bool noise = (x >> 8) & 1;
    for (size_t k = 0; k < run * 4 && i < n; ++k, ++i) {
      if (noise) x = x * 1664525u + 1013904223u;
      v[i] = noise ? static_cast<uint8_t>(x >> 24) : value;
    }
  }
  return v;
}

struct Generated {
  std::vector<std::vector<uint8_t>> compressed;  // each image's LZO data
  std::vector<size_t> sizes;                     // each image's decompressed size
  std::vector<uint8_t> scriptLzo;
  size_t scriptSize = 0;
  size_t tableDataSize = 0;
  size_t metadataBytes = 0;  // header, FAT, directory, mini FAT and mini stream: the file's start
  size_t fileSize = 0;
  size_t largestStream = 0;
};

Generated generate(const std::string& path, int images, size_t bytesEach) {
  Generated g;
  std::string script;
  for (int i = 0; i < 400; ++i) script += "'[ZAX] !texture = Picture" + std::to_string(i) + "\r\nDim x" + std::to_string(i) + "\r\n";
  g.scriptSize = script.size();
  g.scriptLzo = lzoCompress(bytes(script));
  std::vector<uint8_t> data;
  record(data, 0x100, i32(520));
  record(data, 0x101, i32(1100));
  record(data, 0x102, i32(40));
  record(data, 0x103, i32(120));
  record(data, 0x104, i32(0));
  record(data, 0x100 + 0xFAF21012u, i32(800));
  record(data, 0x100 + 0xFF011012u, i32(600));
  record(data, 0x4F5A4C7Au, scriptData(script));
  g.tableDataSize = data.size();

  Builder b(4);  // 4096-byte sectors: the FAT of 50 MB fits the header's 109 entries
  int fp = b.storage(0, "Future Pinball");
  b.stream(fp, "Table Data", data);
  for (int i = 1; i <= images; ++i) {
    std::vector<uint8_t> pic = picture(bytesEach, static_cast<uint32_t>(i));
    std::vector<uint8_t> r;
    record(r, 0x500, i32(1));
    std::string name = "Picture" + std::to_string(i);
    std::vector<uint8_t> nm = i32(static_cast<int32_t>(name.size()));
    nm.insert(nm.end(), name.begin(), name.end());
    record(r, 0x501, nm);
    for (int k = 2; k < 10; ++k) record(r, 0x600 + k, i32(k));
    std::vector<uint8_t> z = zlzo(pic);
    g.compressed.emplace_back(z.begin() + 8, z.end());
    g.sizes.push_back(pic.size());
    g.largestStream = std::max(g.largestStream, std::max(pic.size(), z.size() + r.size()));
    record(r, 0x500 + 0x03FC1810u, z);
    b.stream(fp, "Image " + std::to_string(i), std::move(r));
  }
  int firstImage = fp + 2;
  std::vector<uint8_t> file = b.build();
  g.metadataBytes = b.sectorOffset(b.startSector[firstImage]);
  g.fileSize = file.size();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
  return g;
}

void visit(void* user, const table::TableImage& img) { *static_cast<size_t*>(user) += img.size; }

}  // namespace

int main(int argc, char** argv) {
  std::string path = argc > 1 ? argv[1] : "/tmp/zax_bench_table.fpt";
  int images = argc > 2 ? std::atoi(argv[2]) : 56;
  size_t bytesEach = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1536 * 1024;
  if (lzo_init() != LZO_E_OK) return 1;

  Generated g = generate(path, images, bytesEach);
  std::printf("table: %s, %.1f MB, %d images of %.2f MB (compressed %.2f MB each on average)\n", path.c_str(),
              g.fileSize / 1048576.0, images, bytesEach / 1048576.0,
              [&] { size_t s = 0; for (auto& c : g.compressed) s += c.size(); return s / 1048576.0 / images; }());

  const int runs = 5;
  std::vector<double> tRead, tReadRaw, tScan, tScanRaw;
  size_t peakScan = 0, peakRead = 0;
  std::vector<uint8_t> out(*std::max_element(g.sizes.begin(), g.sizes.end()) + 1);
  std::vector<uint8_t> chunk(4 << 20);
  for (int run = 0; run < runs; ++run) {
    // Ours: dimensions and script.
    size_t base = g_live;
    g_peak = base;
    auto a = Clock::now();
    table::ReadTableFile(path.c_str());
    auto b = Clock::now();
    tRead.push_back(ms(a, b));
    peakRead = std::max(peakRead, g_peak - base);
    if (table::tableValues().width != 520 || table::tableScript().size() != g.scriptSize) {
      std::fprintf(stderr, "table read back wrong\n");
      return 1;
    }

    // Raw: the bytes any reader must read first (header, FAT, directory, mini stream holding the
    // table data), the script's decompression.
    a = Clock::now();
    {
      FILE* f = std::fopen(path.c_str(), "rb");
      size_t got = std::fread(chunk.data(), 1, g.metadataBytes, f);
      std::fclose(f);
      lzo_uint n = out.size();
      lzo1x_decompress_safe(g.scriptLzo.data(), g.scriptLzo.size(), out.data(), &n, nullptr);
      if (!got || n != g.scriptSize) return 1;
    }
    b = Clock::now();
    tReadRaw.push_back(ms(a, b));

    // Ours: the image scan.
    size_t total = 0;
    base = g_live;
    g_peak = base;
    a = Clock::now();
    table::ImageScanResult r = table::ScanTableImages(visit, &total);
    b = Clock::now();
    tScan.push_back(ms(a, b));
    peakScan = std::max(peakScan, g_peak - base);
    if (r.images != static_cast<uint32_t>(images) || r.failed) {
      std::fprintf(stderr, "scan found %u images, %u failed\n", r.images, r.failed);
      return 1;
    }

    // Raw: read every byte of the file, decompress every image.
    a = Clock::now();
    {
      FILE* f = std::fopen(path.c_str(), "rb");
      size_t got = 0, n;
      while ((n = std::fread(chunk.data(), 1, chunk.size(), f)) > 0) got += n;
      std::fclose(f);
      if (got != g.fileSize) return 1;
      for (size_t i = 0; i < g.compressed.size(); ++i) {
        lzo_uint len = out.size();
        lzo1x_decompress_safe(g.compressed[i].data(), g.compressed[i].size(), out.data(), &len, nullptr);
        if (len != g.sizes[i]) return 1;
      }
    }
    b = Clock::now();
    tScanRaw.push_back(ms(a, b));
  }
  double mb = g.fileSize / 1048576.0;
  double read = median(tRead), readRaw = median(tReadRaw), scan = median(tScan), scanRaw = median(tScanRaw);
  std::printf("ReadTableFile (dimensions + script): %8.3f ms   raw metadata read + script LZO: %8.3f ms   raw/ours %5.1f%%\n",
              read, readRaw, 100.0 * readRaw / read);
  std::printf("ScanTableImages:   %8.1f ms  %7.1f MB/s   raw file read + LZO: %8.1f ms  %7.1f MB/s   ours/raw throughput %5.1f%%\n",
              scan, mb / scan * 1000, scanRaw, mb / scanRaw * 1000, 100.0 * scanRaw / scan);
  std::printf("peak heap: read %.2f MB, scan %.2f MB; largest stream %.2f MB; scan peak / largest %.2f\n",
              peakRead / 1048576.0, peakScan / 1048576.0, g.largestStream / 1048576.0,
              double(peakScan) / g.largestStream);
  if (!std::getenv("ZAX_BENCH_KEEP")) std::remove(path.c_str());
  return 0;
}
