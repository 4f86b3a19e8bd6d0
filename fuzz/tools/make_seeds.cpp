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
    save("fuzz/corpus/table_file/table_v" + std::to_string(version) + ".fpt", b.build());
  }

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
