#pragma once
// Display-list geometry capture. While the host compiles its display lists, each glDrawArrays of
// its interleaved client arrays is copied into one shared indexed mesh: vertices de-duplicated
// within a window of the newest 1,024, tangents generated for normal mapping, and the list's
// range of indices remembered so the renderer can draw it with glDrawElements.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace render {

// 44 bytes: position, texture coordinates, normal, tangent.
struct CapturedVertex {
  float position[3];
  float uv[2];
  float normal[3];
  float tangent[3];
};
static_assert(sizeof(CapturedVertex) == 44);

enum LayoutBits : uint32_t { kLayoutPosition = 0, kLayoutTexture = 1, kLayoutNormal = 2, kLayoutBoth = 3 };

struct ListDraw {
  uint32_t mode = 0;
  uint32_t first = 0;  // position in the index array
  uint32_t count = 0;  // 0: nothing captured
  uint32_t layout = 0;
};

// The title of the box that shows a layout fault.
inline constexpr const char* kDebugBoxTitle = "dbg::MessageBox";

class GeometryCapture {
 public:
  static constexpr int kBuckets = 65536;
  static constexpr uint32_t kWindow = 1024;
  // The host's vertex: position (3 floats), texture coordinates (2), normal (3).
  static constexpr int kHostStride = 32;

  GeometryCapture();

  // Recorded from the host's calls.
  void setList(uint32_t list) { list_ = list; }
  uint32_t list() const { return list_; }
  void forgetPointers() { vertexPtr_ = texPtr_ = normalPtr_ = nullptr; }
  void setVertexPointer(const void* p) { vertexPtr_ = static_cast<const uint8_t*>(p); }
  void setTexCoordPointer(const void* p) { texPtr_ = static_cast<const uint8_t*>(p); }
  void setNormalPointer(const void* p) { normalPtr_ = static_cast<const uint8_t*>(p); }

  // One glDrawArrays of the host (the real call follows). Layout faults are shown in a message
  // box (through the platform's seam) and the capture goes on.
  void capture(uint32_t mode, int32_t first, int32_t count);
  // Empties every table (a new context).
  void reset();
  // After the upload: the CPU arrays and the hash are given back; the draw table stays.
  void releaseCpuCopies();

  ListDraw drawRange(uint32_t list) const;
  const std::vector<CapturedVertex>& vertices() const { return vertices_; }
  const std::vector<uint32_t>& indices() const { return indices_; }
  size_t listCount() const { return draws_.size(); }

 private:
  uint32_t findOrAdd(const float key[8]);
  void addTangents(uint32_t mode, size_t firstIndex, size_t count);

  std::vector<CapturedVertex> vertices_;
  std::vector<uint32_t> indices_;
  std::vector<int32_t> buckets_;  // head of each chain, -1 empty
  std::vector<int32_t> chain_;    // next older vertex of the same bucket, -1 end
  std::unordered_map<uint32_t, ListDraw> draws_;
  uint32_t list_ = 0;
  const uint8_t* vertexPtr_ = nullptr;
  const uint8_t* texPtr_ = nullptr;
  const uint8_t* normalPtr_ = nullptr;
};

// The hash of a vertex key: the XOR of its sixteen 16-bit halves.
uint32_t vertexKeyHash(const float key[8]);

// The process-wide capture of the renderer.
GeometryCapture& geometryCapture();

}  // namespace render
