// Display-list geometry capture: de-duplication window, layouts, tangents, layout checks.
#include "render/render_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/platform_dialog.h"

namespace {

using render::CapturedVertex;
using render::GeometryCapture;

// The host's interleaved vertex.
struct HostVertex {
  float p[3], uv[2], n[3];
};
static_assert(sizeof(HostVertex) == 32);

std::vector<std::string> g_boxes;
void recordBox(const char* title, const char* text) { g_boxes.push_back(std::string(title) + ": " + text); }

class Capture : public ::testing::Test {
 protected:
  void SetUp() override {
    g_boxes.clear();
    platform::setMessageBoxHandler(recordBox);
  }
  void TearDown() override { platform::setMessageBoxHandler(nullptr); }
  // Compiles list `list` from interleaved vertices, as the host does.
  void draw(uint32_t list, uint32_t mode, const std::vector<HostVertex>& v, bool tex = true,
            bool nor = true) {
    c.setList(list);
    c.forgetPointers();
    c.setVertexPointer(v.data());
    if (tex) c.setTexCoordPointer(reinterpret_cast<const char*>(v.data()) + 12);
    if (nor) c.setNormalPointer(reinterpret_cast<const char*>(v.data()) + 20);
    c.capture(mode, 0, static_cast<int32_t>(v.size()));
  }
  GeometryCapture c;
};

HostVertex xyVertex(float x, float y) { return {{x, y, 0}, {x, y}, {0, 0, 2}}; }

TEST_F(Capture, AQuadOfTwoTrianglesKeepsFourVerticesAndSixIndices) {
  const std::vector<HostVertex> quad = {xyVertex(0, 0), xyVertex(1, 0), xyVertex(1, 1),
                                        xyVertex(0, 0), xyVertex(1, 1), xyVertex(0, 1)};
  draw(7, 4, quad);
  ASSERT_EQ(c.vertices().size(), 4u);
  EXPECT_EQ(c.indices(), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
  const render::ListDraw d = c.drawRange(7);
  EXPECT_EQ(d.mode, 4u);
  EXPECT_EQ(d.first, 0u);
  EXPECT_EQ(d.count, 6u);
  EXPECT_EQ(d.layout, render::kLayoutBoth);
  for (const CapturedVertex& v : c.vertices()) {
    // u grows with x: the tangent is +x, renormalised after two triangles added to the corners.
    EXPECT_NEAR(v.tangent[0], 1, 1e-6);
    EXPECT_NEAR(v.tangent[1], 0, 1e-6);
    EXPECT_NEAR(v.normal[2], 1, 1e-6);  // the normal is renormalised too
  }
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_EQ(c.drawRange(99).count, 0u);  // an unknown list
}

TEST_F(Capture, OnlyTheNewest1024VerticesAreSearched) {
  struct Case {
    int back;        // how many vertices back the equal one is
    size_t stored;   // vertices after the repeat
  };
  for (const Case k : {Case{1023, 1023}, Case{1024, 1024}, Case{1025, 1026}}) {
    GeometryCapture fresh;
    std::vector<HostVertex> v;
    for (int i = 0; i < k.back; ++i) v.push_back({{float(i), 0, 0}, {0, 0}, {0, 0, 1}});
    v.push_back(v[0]);
    fresh.setVertexPointer(v.data());
    fresh.capture(1, 0, static_cast<int32_t>(v.size()));
    EXPECT_EQ(fresh.vertices().size(), k.stored) << k.back << " back";
    EXPECT_EQ(fresh.indices().back(), k.stored == size_t(k.back) ? 0u : uint32_t(k.back))
        << k.back << " back";
  }
}

TEST_F(Capture, PositionsOnlyGiveLayoutZeroAndZeroNormalsAndTangents) {
  draw(3, 4, {xyVertex(0, 0), xyVertex(1, 0), xyVertex(0, 1)}, false, false);
  EXPECT_EQ(c.drawRange(3).layout, render::kLayoutPosition);
  for (const CapturedVertex& v : c.vertices())
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(v.normal[i], 0);
      EXPECT_EQ(v.tangent[i], 0);
      EXPECT_EQ(v.uv[i % 2], 0);  // the texture coordinates read as zeros
    }
}

TEST_F(Capture, LayoutFaultsAreShownInTheDebugBoxAndTheCaptureGoesOn) {
  std::vector<HostVertex> v = {xyVertex(0, 0), xyVertex(1, 0), xyVertex(0, 1), xyVertex(1, 1)};
  struct Case {
    int texOffset, norOffset, first;
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {12, 20, 0, {}},
      {16, 20, 0, {"dbg::MessageBox: tex-ver diff!"}},
      {12, 24, 0, {"dbg::MessageBox: nor-ver diff!"}},
      {12, 20, 1, {"dbg::MessageBox: first == 0"}},
  };
  for (const Case& k : cases) {
    g_boxes.clear();
    GeometryCapture fresh;
    const char* base = reinterpret_cast<const char*>(v.data());
    fresh.setVertexPointer(base);
    fresh.setTexCoordPointer(base + k.texOffset);
    fresh.setNormalPointer(base + k.norOffset);
    fresh.capture(4, k.first, 3);
    EXPECT_EQ(g_boxes, k.boxes);
    EXPECT_EQ(fresh.drawRange(0).count, 3u);  // outside a list: the entry of list 0
    // GL draws from `first`: so does the capture.
    EXPECT_EQ(fresh.vertices()[0].position[0], v[k.first].p[0]);
  }
}

TEST_F(Capture, FanTangentsGoToTheFirstTriangleAndThenOnlyToEachNewVertex) {
  // Centre 0, then 1, 2, 3. The second triangle (0, 2, 3) maps u along y: had it touched the
  // centre or vertex 2, their tangents would lean towards y.
  std::vector<HostVertex> fan = {{{0, 0, 0}, {0, 0}, {0, 0, 1}},
                                 {{1, 0, 0}, {1, 0}, {0, 0, 1}},
                                 {{0, 1, 0}, {0, 1}, {0, 0, 1}},
                                 {{-1, 1, 0}, {1, 1}, {0, 0, 1}}};
  draw(5, 6, fan);
  ASSERT_EQ(c.vertices().size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(c.vertices()[i].tangent[0], 1, 1e-6) << i;
    EXPECT_NEAR(c.vertices()[i].tangent[1], 0, 1e-6) << i;
  }
  // Triangle (3, 0, 2): u rises from 0 to 1 along (-1, 1) minus the v part along (0, 1): -x.
  EXPECT_NEAR(c.vertices()[3].tangent[0], -1, 1e-6);
  EXPECT_NEAR(c.vertices()[3].tangent[1], 0, 1e-6);
}

TEST_F(Capture, DegenerateTextureCoordinatesAddNoTangent) {
  std::vector<HostVertex> tri = {{{0, 0, 0}, {0.5f, 0.5f}, {0, 0, 1}},
                                 {{1, 0, 0}, {0.5f, 0.5f}, {0, 0, 1}},
                                 {{0, 1, 0}, {0.5f, 0.5f}, {0, 0, 1}}};
  draw(2, 4, tri);
  for (const CapturedVertex& v : c.vertices())
    for (float t : v.tangent) EXPECT_EQ(t, 0);  // neither NaN nor infinite
}

TEST_F(Capture, ALaterDrawOfTheSameListReplacesItsEntryAndResetEmptiesAll) {
  draw(9, 4, {xyVertex(0, 0), xyVertex(1, 0), xyVertex(0, 1)});
  draw(9, 6, {xyVertex(2, 0), xyVertex(3, 0), xyVertex(2, 1), xyVertex(3, 1)});
  EXPECT_EQ(c.drawRange(9).mode, 6u);
  EXPECT_EQ(c.drawRange(9).first, 3u);
  EXPECT_EQ(c.drawRange(9).count, 4u);
  c.reset();
  EXPECT_EQ(c.drawRange(9).count, 0u);
  EXPECT_TRUE(c.vertices().empty());
  EXPECT_TRUE(c.indices().empty());
}

// The hash chains only shortcut the search: the capture stores and reuses exactly what a plain scan
// of the newest 1,024 vertices would, over a table with shared corners and repeats near and far.
TEST_F(Capture, TheHashedSearchMatchesAPlainScanOfTheWindow) {
  std::vector<std::vector<HostVertex>> lists;
  for (int l = 0; l < 300; ++l) {
    const float y = static_cast<float>(l % 5 == 4 ? 0 : l);  // every fifth list repeats the first
    std::vector<HostVertex> v;
    for (int q = 0; q < 20; ++q) {
      const float x = static_cast<float>(q);
      const HostVertex a{{x, y, 0}, {x / 8, 0}, {0, 0, 1}}, b{{x + 1, y, 0}, {(x + 1) / 8, 0}, {0, 0, 1}},
          cc{{x + 1, y + 1, 0}, {(x + 1) / 8, 1}, {0, 0, 1}}, d{{x, y + 1, 0}, {x / 8, 1}, {0, 0, 1}};
      v.insert(v.end(), {a, b, cc, a, cc, d});
    }
    lists.push_back(v);
  }
  std::vector<std::vector<float>> keys;
  std::vector<uint32_t> expected;
  for (const auto& l : lists) {
    draw(static_cast<uint32_t>(expected.size() + 1), 4, l);
    for (const HostVertex& v : l) {
      const std::vector<float> k = {v.p[0], v.p[1], v.p[2], v.uv[0], v.uv[1], v.n[0], v.n[1], v.n[2]};
      const size_t n = keys.size(), oldest = n > 1024 ? n - 1024 : 0;
      size_t found = n;
      for (size_t i = n; i-- > oldest;)
        if (keys[i] == k) {
          found = i;
          break;
        }
      if (found == n) keys.push_back(k);
      expected.push_back(static_cast<uint32_t>(found));
    }
  }
  ASSERT_GT(keys.size(), 2048u);  // the window moved past the first lists
  EXPECT_EQ(c.vertices().size(), keys.size());
  EXPECT_EQ(c.indices(), expected);
}

}  // namespace
