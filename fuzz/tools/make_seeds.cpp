// Writes the seed corpora of the table fuzzers into fuzz/corpus/. Run from the repository root:
//   g++ -std=c++20 -Itests/table fuzz/tools/make_seeds.cpp -llzo2 -lz -o /tmp/make_seeds && /tmp/make_seeds
#include <fstream>
#include <string>

#include "test_helpers.h"

using namespace cfbtest;

static void save(const std::string& path, const std::vector<uint8_t>& data) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
}

int main() {
  const std::string script =
      "Option Explicit\r\n'[ZAX] !texture = Wood\r\n'<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
      "'<document>\r\n'</document>\r\n";
  std::vector<uint8_t> zip = makeZip({{"XML/464.XML", bytes("<physics/>")}, {"m.obj", bytes("v 1 2 3\n"), true}});

  // Table files: version 3 and 4, plain and compressed table data, one image carrying a ZIP.
  std::vector<uint8_t> tableV3;
  for (int version : {3, 4}) {
    std::vector<uint8_t> r;
    record(r, 0x10, i32(500));
    record(r, 0x11, i32(1000));
    record(r, 0x12, i32(40));
    record(r, 0x13, i32(120));
    record(r, 0x14, i32(0x40200000));
    record(r, 0x10 + 0xFAF21012u, i32(800));
    record(r, 0x10 + 0xFF011012u, i32(600));
    record(r, 0x4F5A4C7Au, scriptData(script));
    std::vector<uint8_t> img;
    record(img, 0x100, i32(1));
    record(img, 0x101, [] { auto v = i32(4); v.insert(v.end(), {'W', 'o', 'o', 'd'}); return v; }());
    for (int i = 2; i < 10; ++i) record(img, 0x100 + i, i32(i));
    std::vector<uint8_t> picture(23, 'B');
    picture.insert(picture.end(), zip.begin(), zip.end());
    record(img, 0x100 + 0x03FC1810u, version == 3 ? zlzo(picture) : picture);
    Builder b(version);
    int fp = b.storage(0, "Future Pinball");
    b.stream(fp, "Table Data", version == 3 ? r : zlzo(r));
    b.stream(fp, "Image 1", img);
    std::vector<uint8_t> file = b.build();
    save("fuzz/corpus/table_file/table_v" + std::to_string(version) + ".fpt", file);
    if (version == 3) tableV3 = file;
  }

  // Files that claim more bytes than they hold (8-byte size, then the start of the file). Headers
  // that declare 2^32 FAT entries, which a 32-bit product wraps to 0: 2^22 sectors of 4096 bytes
  // or 2^25 of 512, each in a file of 16 GiB, listed by a DIFAT chain from sector 200 on.
  auto claimed = [](uint64_t size, const std::vector<uint8_t>& start) {
    std::vector<uint8_t> v(8);
    put64(v, 0, size);
    v.insert(v.end(), start.begin(), start.end());
    return v;
  };
  for (int version : {3, 4}) {
    const uint32_t shift = version == 4 ? 12 : 9;
    const uint64_t numFat = 1ull << (32 - (shift - 2));
    const uint64_t numDifat = numFat / ((1u << shift) / 4 - 1) + 1;
    std::vector<uint8_t> h(512, 0);
    const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(sig, sig + 8, h.begin());
    put16(h, 24, 0x3E);
    put16(h, 26, static_cast<uint16_t>(version));
    put16(h, 28, 0xFFFE);
    put16(h, 30, static_cast<uint16_t>(shift));
    put16(h, 32, 6);
    put32(h, 44, static_cast<uint32_t>(numFat));
    put32(h, 56, 4096);
    put32(h, 60, kEnd);
    put32(h, 68, 200);
    put32(h, 72, static_cast<uint32_t>(numDifat));
    for (uint32_t i = 0; i < 109; ++i) put32(h, 76 + 4 * i, 1 + i);
    save("fuzz/corpus/table_large/fat_2pow32_v" + std::to_string(version),
         claimed((numFat + numDifat + 300) << shift, h));
  }
  // A valid table followed by 2 TiB: 2^32 sectors in the file, 128 of them described by its FAT.
  save("fuzz/corpus/table_large/table_v3_2tib", claimed(2048ull << 30, tableV3));

  save("fuzz/corpus/lzo_stream/text.lzo", zlzo(bytes(script + script + script)));
  std::vector<uint8_t> zero = bytes("zLZO");
  zero.resize(8, 0);
  save("fuzz/corpus/lzo_stream/empty.lzo", zero);
  save("fuzz/corpus/lzo_stream/raw.lzo", [&] {
    std::vector<uint8_t> v{64};
    auto c = lzoCompress(bytes(std::string(900, 'x') + "tail"));
    v.insert(v.end(), c.begin(), c.end());
    return v;
  }());

  save("fuzz/corpus/archive_lookup/physics.zip", zip);
  save("fuzz/corpus/archive_lookup/a.zip", makeZip({{"A", bytes(std::string(300, 'z')), true}}));

  save("fuzz/corpus/script_physics/script.vbs", bytes(script + "Dim x\n\n'</document>\n"));
  save("fuzz/corpus/script_physics/mixed_ends.vbs",
       bytes("'<?XML version=\"1.0\" encoding=\"UTF-8\"?>\n\r'<a/>\r\r'</Document>\r\n"));

  save("fuzz/corpus/force_physic/quoted.txt",
       bytes("\"C:\\Games\\Future Pinball.exe\" /open \"C:\\T\\x.fpt\" /play /forcephysic \"C:\\My P\\p.ZIP\" /exit"));
  save("fuzz/corpus/force_physic/plain.txt", bytes("fp.exe /forcephysic a.xml /forcephysic b.zip /forcephysic"));
  return 0;
}
