#include "make_table_writer.h"

#include <windows.h>
#include <objbase.h>

#include <lzo/lzo1x.h>

#include <cstdio>
#include <cstring>

namespace maketable {
namespace {

void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

void record(std::vector<uint8_t>& out, uint32_t tag, const std::vector<uint8_t>& data) {
  put32(out, static_cast<uint32_t>(data.size() + 4));
  put32(out, tag);
  out.insert(out.end(), data.begin(), data.end());
}

std::vector<uint8_t> i32(int32_t v) {
  std::vector<uint8_t> b;
  put32(b, static_cast<uint32_t>(v));
  return b;
}

std::vector<uint8_t> lzo(const uint8_t* src, size_t n) {
  static const bool ready = lzo_init() == LZO_E_OK;
  if (!ready) return {};
  std::vector<uint8_t> out(n + n / 16 + 64 + 3);
  std::vector<uint8_t> work(LZO1X_1_MEM_COMPRESS);
  lzo_uint len = out.size();
  lzo1x_1_compress(src, n, out.data(), &len, work.data());
  out.resize(len);
  return out;
}

// "zLZO", the uncompressed size, the compressed data.
std::vector<uint8_t> zlzo(const std::vector<uint8_t>& src) {
  std::vector<uint8_t> out = {'z', 'L', 'Z', 'O'};
  put32(out, static_cast<uint32_t>(src.size()));
  std::vector<uint8_t> c = lzo(src.data(), src.size());
  out.insert(out.end(), c.begin(), c.end());
  return out;
}

std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

bool writeStream(IStorage* stg, const std::string& name, const std::vector<uint8_t>& data) {
  IStream* st = nullptr;
  if (FAILED(stg->CreateStream(wide(name).c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &st)))
    return false;
  ULONG written = 0;
  bool ok = data.empty() || (SUCCEEDED(st->Write(data.data(), static_cast<ULONG>(data.size()), &written)) &&
                             written == data.size());
  st->Release();
  return ok;
}

std::vector<uint8_t> imageStream(const ImageSpec& img, uint32_t t0) {
  std::vector<uint8_t> r;
  record(r, t0, i32(1));
  std::vector<uint8_t> name = i32(static_cast<int32_t>(img.name.size()));
  name.insert(name.end(), img.name.begin(), img.name.end());
  record(r, t0 + 0x10, name);
  for (int i = 2; i < 10; ++i) record(r, t0 + 0x100 + i, i32(i * 3));
  record(r, t0 + 0x03FC1810u, img.compress ? zlzo(img.bytes) : img.bytes);
  record(r, t0 + 0x20, i32(0));  // records after the image data
  return r;
}

}  // namespace

std::vector<uint8_t> makeBmp(int w, int h, uint32_t seed) {
  const uint32_t row = static_cast<uint32_t>((w * 3 + 3) & ~3);
  std::vector<uint8_t> b = {'B', 'M'};
  put32(b, 54 + row * h);
  put32(b, 0);
  put32(b, 54);
  put32(b, 40);
  put32(b, static_cast<uint32_t>(w));
  put32(b, static_cast<uint32_t>(h));
  put16(b, 1);
  put16(b, 24);
  for (int i = 0; i < 6; ++i) put32(b, 0);
  for (int y = 0; y < h; ++y)
    for (uint32_t x = 0; x < row; ++x) b.push_back(static_cast<uint8_t>((x / 3 * 7 + y * 5 + seed) & 0xF0));
  return b;
}

ImageSpec modelImage(const std::string& streamName, const std::string& name, const std::vector<uint8_t>& zip) {
  std::vector<uint8_t> carrier(23, 0);
  std::memcpy(carrier.data(), "ZAX models follow here", 22);
  carrier.insert(carrier.end(), zip.begin(), zip.end());
  return {streamName, name, carrier, true};
}

TableSpec sampleTable() {
  TableSpec t;
  t.script =
      "' ZAX sample table\r\n"
      "Option Explicit\r\n"
      "Const ZAX_VERSION = 0\r\n"
      "'[ZAX] !texture = Playfield\r\n"
      "'[ZAX] !shininess = 40\r\n"
      "'[ZAX] !specularLevel = 1,5\r\n"
      "\r\n"
      "'============= ZAX::AnimSeq - begin ===========\r\n"
      "'=============  ZAX::AnimSeq - seq  ===========\r\n"
      "'!\t0.00\t0.00\t0.00\t1.00\t1.00\t1.00\t0.00\t0.00\t0.00\t0\r\n"
      "'!\t0.00\t50.00\t-20.00\t1.10\t1.10\t1.10\t5.00\t0.00\t0.00\t1500\r\n"
      "'=============  ZAX::AnimSeq - seq  ===========\r\n"
      "'!\t10.00\t0.00\t0.00\t1.00\t1.00\t1.00\t0.00\t0.00\t90.00\t2000\r\n"
      "'=============  ZAX::AnimSeq - end  ===========\r\n"
      "\r\n"
      "'<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
      "'<document>\r\n"
      "'  <ball mass=\"1.0\" friction=\"0.15\"/>\r\n"
      "'  <flipper strength=\"1.2\"/>\r\n"
      "'</document>\r\n"
      "\r\n"
      "' The table's own models, from the archive in its image \"Bumper\", through \"!ZAX\" file names.\r\n"
      "Dim fso\r\n"
      "Sub Zax(cmd)\r\n"
      "  Dim f : Set f = fso.OpenTextFile(\"!ZAX \" & cmd, 2, True)\r\n"
      "  f.Close\r\n"
      "End Sub\r\n"
      "\r\n"
      "Sub FuturePinball_BeginPlay()\r\n"
      "  If ZAX_VERSION = 0 Then Exit Sub\r\n"
      "  Set fso = CreateObject(\"Scripting.FileSystemObject\")\r\n"
      "  ' The bumpers (texture \"Metal\") give way to a model of their own.\r\n"
      "  Zax \"REMOVE Metal\"\r\n"
      "  Zax \"REPLACE Bumper bumper Metal 50\"\r\n"
      "  Zax \"POSITION bumper 130 0 -200\"\r\n"
      "  ' A second one, turned, bending over and back for ever.\r\n"
      "  Zax \"CREATE Bumper post -130 0 -200 0 45 0 50\"\r\n"
      "  Zax \"ANIMATE post Aa RESET 1\"\r\n"
      "End Sub\r\n";
  t.images.push_back({"Image 1", "Wood-ColorMap", makeBmp(64, 64, 1), true});
  t.images.push_back({"Image 2", "Wood-NormalMap", makeBmp(32, 32, 2), true});
  t.images.push_back(modelImage("Image 3", "Bumper", makemodel::skinnedModelZip("Bumper")));
  // Not an image stream of the table: scanned by nobody.
  t.images.push_back({"Image3", "NotAnImage", makeBmp(8, 8, 3), false});
  return t;
}

TableSpec materialTable() {
  TableSpec t;
  t.script =
      "' The stand-in's material scene\r\n"
      "Option Explicit\r\n"
      "'[ZAX] !texture = Panel\r\n"
      "'[ZAX] !normalMap = PanelBumps\r\n"
      "\r\n"
      "'[ZAX] !texture = SceneSky\r\n"
      "'[ZAX] !latlong = 1\r\n";
  return t;
}

TableSpec bigTable(int count, size_t bytesEach) {
  TableSpec t = sampleTable();
  t.images.clear();
  int side = 16;
  while (static_cast<size_t>((side + 16) * (side + 16) * 3) <= bytesEach) side += 16;
  for (int i = 1; i <= count; ++i)
    t.images.push_back({"Image " + std::to_string(i), "Picture" + std::to_string(i), makeBmp(side, side, i), true});
  return t;
}

std::string writeTable(const TableSpec& layout, const std::string& path) {
  std::vector<uint8_t> data;
  const uint32_t t0 = layout.firstTag;
  record(data, t0, i32(layout.width));
  record(data, t0 + 1, i32(layout.length));
  record(data, t0 + 2, i32(layout.glassB));
  record(data, t0 + 3, i32(layout.glassA));
  uint32_t fifth;
  std::memcpy(&fifth, &layout.fifth, 4);
  record(data, t0 + 4, i32(static_cast<int32_t>(fifth)));
  record(data, t0 + 0x40, i32(7));  // a value the reader ignores
  record(data, t0 + 0xFAF21012u, i32(layout.backboxWidth));
  record(data, t0 + 0xFF011012u, i32(layout.backboxHeight));
  if (!layout.script.empty()) {
    std::vector<uint8_t> s = i32(static_cast<int32_t>(layout.script.size()));
    std::vector<uint8_t> c = lzo(reinterpret_cast<const uint8_t*>(layout.script.data()), layout.script.size());
    s.insert(s.end(), c.begin(), c.end());
    record(data, 0x4F5A4C7Au, s);  // "zLZO"
  }
  record(data, t0 + 0x41, i32(0));

  HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IStorage* root = nullptr;
  std::string error;
  HRESULT hr = StgCreateDocfile(wide(path).c_str(),
                                STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_DIRECT, 0, &root);
  if (FAILED(hr)) {
    char msg[64];
    std::snprintf(msg, sizeof msg, "StgCreateDocfile failed: 0x%08lx", static_cast<unsigned long>(hr));
    error = msg;
  } else {
    IStorage* fp = nullptr;
    if (FAILED(root->CreateStorage(L"Future Pinball", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &fp))) {
      error = "CreateStorage failed";
    } else {
      if (!writeStream(fp, "Table Data", layout.compressTableData ? zlzo(data) : data)) error = "Table Data";
      uint32_t imageTag = 0x00B0C0D0u;
      for (const ImageSpec& img : layout.images) {
        if (!error.empty()) break;
        if (!writeStream(fp, img.streamName, imageStream(img, imageTag++))) error = img.streamName;
      }
      fp->Release();
    }
    if (error.empty() && FAILED(root->Commit(STGC_DEFAULT))) error = "Commit failed";
    root->Release();
  }
  if (SUCCEEDED(init)) CoUninitialize();
  return error;
}

}  // namespace maketable
