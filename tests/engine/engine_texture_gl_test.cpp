// Models' pictures on Mesa: the sign of programs/make_model shows its picture the right way up and
// round, from a file of the archive or embedded in the scene, as PNG or JPEG, tinted by its base
// colour; a picture that cannot be read leaves the material its colour and the model still loads;
// loading leaves the host's texture binding and pixel unpacking as they were.
#include <zlib.h>

#include <cstring>
#include <string>

#include "renderingengine/re_gl.h"
#include "renderingengine/re_picture.h"
#include "engine_fixture.h"

namespace {

using enginetest::EngineGl;
using enginetest::loadArchive;

class EngineTexture : public EngineGl {
 protected:
  // Loads the archive, draws its first model in slot 0 and reads the picture.
  // Turned about the vertical by `turn` radians.
  void drawSign(const std::vector<makemodel::ModelFile>& files, float turn = 0.0f) {
    ASSERT_EQ(loadArchive(makemodel::zipFiles(files)), 1);
    ReZAX::Model* model = ReZAX::RE::GetModel(0);
    ReZAX::IUniformBlock* common = ReZAX::ShaderManager::GetUBO_Common();
    ReZAX::ParamsToDraw params = model->params;
    enginetest::frontView(common, params);
    params.Set(glm::rotate(glm::mat4(1.0f), turn, glm::vec3(0.0f, 1.0f, 0.0f)));
    params.SetUBO(glm::mat4(1.0f), 0);
    params.UpdateUniform(model->meshes[0]->GetTexturesSet(), 0, common);
    common->Upload();
    glEnable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ReZAX::MeshToDraw::ForceRestart();
    for (ReZAX::MeshToDraw* mesh : model->meshes) mesh->Use(0);
    ReZAX::MeshToDraw::ForceRestart();
    glFinish();
    pixels_ = ctx_->readPixels();
  }
  // The colour at model point (x, y).
  const uint8_t* at(float x, float y) const {
    const int px = static_cast<int>((x + 2.0f) / 4.0f * ctx_->width());
    const int py = static_cast<int>((y + 1.0f) / 4.0f * ctx_->height());
    return &pixels_[static_cast<size_t>((py * ctx_->width() + px) * 4)];
  }
  std::string quadrants() const {
    std::string s;
    for (const auto& p : {std::pair{-0.5f, 1.5f}, {0.5f, 1.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}}) {
      const uint8_t* c = at(p.first, p.second);
      s += std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + " ";
    }
    return s;
  }
  std::vector<uint8_t> pixels_;
};

TEST_F(EngineTexture, TheSignShowsItsPictureTheRightWayRoundTintedByItsColour) {
  const struct {
    const char* what;
    makemodel::SignOptions options;
    float turn;
    const char* expected;  // top left, top right, bottom left, bottom right
  } cases[] = {
      {"picture file", {}, 0.0f, "255,0,0 0,255,0 0,0,255 255,255,0 "},
      {"seen from behind", {}, 3.14159265f, "255,0,0 0,255,0 0,0,255 255,255,0 "},
      {"embedded picture", {{1, 1, 1, 1}, true}, 0.0f, "255,0,0 0,255,0 0,0,255 255,255,0 "},
      {"tinted", {{0.5f, 1, 0.5f, 1}, false}, 0.0f, "128,0,0 0,255,0 0,0,128 128,255,0 "},
  };
  for (const auto& c : cases) {
    // The host's unpacking and binding before the load.
    GLuint hostTexture = 0;
    glGenTextures(1, &hostTexture);
    glBindTexture(GL_TEXTURE_2D, hostTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 7);
    drawSign(makemodel::signModelFiles("Sign", c.options), c.turn);
    EXPECT_EQ(quadrants(), c.expected) << c.what;
    GLint binding = 0, alignment = 0, rowLength = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    EXPECT_EQ(alignment, 1) << c.what;
    EXPECT_EQ(rowLength, 7) << c.what;
    ReZAX::MeshToDraw::ForceRestart();
    glBindTexture(GL_TEXTURE_2D, hostTexture);
    ReZAX::RE::ReleaseAll();
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &binding);
    EXPECT_EQ(static_cast<GLuint>(binding), hostTexture) << c.what;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glDeleteTextures(1, &hostTexture);
    if (HasFailure()) ctx_->savePpm(std::string("engine_texture_") + c.what + ".ppm");
    ASSERT_TRUE(ReZAX::RE::Init());
    ASSERT_TRUE(ReZAX::ShaderManager::AddShadersFromResources("ZAX"));
  }
}

TEST_F(EngineTexture, AJpegPictureShowsLikeThePng) {
  makemodel::SignOptions jpeg;
  jpeg.format = makemodel::PictureFormat::Jpeg;
  drawSign(makemodel::signModelFiles("Sign", jpeg));
  // JPEG is lossy: each quadrant within a few steps of its colour.
  const struct {
    float x, y;
    int r, g, b;
  } quadrants[] = {{-0.5f, 1.5f, 255, 0, 0}, {0.5f, 1.5f, 0, 255, 0}, {-0.5f, 0.5f, 0, 0, 255}, {0.5f, 0.5f, 255, 255, 0}};
  for (const auto& q : quadrants) {
    const uint8_t* c = at(q.x, q.y);
    EXPECT_NEAR(c[0], q.r, 12) << q.x << "," << q.y;
    EXPECT_NEAR(c[1], q.g, 12) << q.x << "," << q.y;
    EXPECT_NEAR(c[2], q.b, 12) << q.x << "," << q.y;
  }
  if (HasFailure()) ctx_->savePpm("engine_texture_jpeg.ppm");
}

TEST_F(EngineTexture, ThePictureContinuesBeyondItsEdgesAsItsSamplerSays) {
  // The sign's top row of pixels: clamped it is red alone; repeated, the bottom's blue blends in.
  for (const int wrap : {33071, 10497}) {
    makemodel::SignOptions options;
    options.wrap = wrap;
    drawSign(makemodel::signModelFiles("Sign", options));
    const int top = static_cast<int>(2.0f / 4.0f * ctx_->height() + ctx_->height() / 4) - 1;
    const uint8_t* c = &pixels_[static_cast<size_t>((top * ctx_->width() + ctx_->width() * 3 / 8) * 4)];
    if (wrap == 33071)
      EXPECT_LT(c[2], 10) << static_cast<int>(c[0]) << "," << static_cast<int>(c[2]);
    else
      EXPECT_GT(c[2], 30) << static_cast<int>(c[0]) << "," << static_cast<int>(c[2]);
    ReZAX::RE::ReleaseAll();
    ASSERT_TRUE(ReZAX::RE::Init());
    ASSERT_TRUE(ReZAX::ShaderManager::AddShadersFromResources("ZAX"));
  }
}

// A PNG of w x h pixels whose data is missing: only its header is read.
std::vector<uint8_t> pngHeaderOnly(uint32_t w, uint32_t h) {
  std::vector<uint8_t> png = makemodel::encodePng(1, 1, {1, 2, 3, 4});
  auto put32be = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  };
  put32be(16, w);
  put32be(20, h);
  // The header's checksum, so that only the size is wrong.
  uLong crc = crc32(0L, png.data() + 12, 17);
  put32be(29, static_cast<uint32_t>(crc));
  return png;
}

TEST_F(EngineTexture, APictureThatCannotBeReadLeavesTheMaterialItsColour) {
  std::vector<uint8_t> truncated = makemodel::signPng();
  truncated.resize(truncated.size() / 2);
  const std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0};
  const std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
  const struct {
    const char* what;
    bool present;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"missing from the archive", false, {}},
      {"cut off", true, truncated},
      {"a JPEG cut off in its header", true, jpeg},
      {"neither PNG nor JPEG", true, gif},
      {"too large", true, pngHeaderOnly(100000, 100000)},
      {"too many pixels", true, pngHeaderOnly(8000, 8000)},
      {"empty", true, {}},
  };
  makemodel::SignOptions grey;
  for (float& f : grey.factor) f = 0.5f;
  grey.factor[3] = 1.0f;
  for (const auto& c : cases) {
    std::vector<makemodel::ModelFile> files = makemodel::signModelFiles("Sign", grey);
    if (c.present)
      files.back().bytes = c.bytes;
    else
      files.pop_back();
    drawSign(files);
    EXPECT_EQ(quadrants(), "128,128,128 128,128,128 128,128,128 128,128,128 ") << c.what;
    ReZAX::RE::ReleaseAll();
    ASSERT_TRUE(ReZAX::RE::Init());
    ASSERT_TRUE(ReZAX::ShaderManager::AddShadersFromResources("ZAX"));
  }
}

TEST(EnginePicture, PicturesAreDecodedBottomRowFirstWithinTheirLimits) {
  using makemodel::PictureFormat;
  std::vector<uint8_t> hugeJpeg = makemodel::signJpeg(16);
  // The frame header's height and width (SOF0 at the first FF C0), as a picture of 9000 x 16.
  for (size_t i = 0; i + 8 < hugeJpeg.size(); ++i)
    if (hugeJpeg[i] == 0xFF && hugeJpeg[i + 1] == 0xC0) {
      hugeJpeg[i + 7] = 9000 >> 8;
      hugeJpeg[i + 8] = 9000 & 0xFF;
      break;
    }
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* error;  // empty: decoded
  } cases[] = {
      {"PNG", makemodel::signPng(), ""},
      {"baseline JPEG", makemodel::signJpeg(32), ""},
      {"progressive JPEG", makemodel::signJpeg(32, PictureFormat::ProgressiveJpeg), ""},
      {"JPEG of 379 scans", makemodel::signJpeg(32, PictureFormat::JpegOfManyScans), "more than 256 scans"},
      {"PNG too wide", pngHeaderOnly(9000, 10), "too large"},
      {"JPEG too wide", hugeJpeg, "too large"},
  };
  for (const auto& c : cases) {
    ReZAX::Picture p;
    std::string why;
    const bool ok = ReZAX::decodePicture(c.bytes.data(), c.bytes.size(), p, why);
    if (*c.error) {
      EXPECT_FALSE(ok) << c.what;
      EXPECT_NE(why.find(c.error), std::string::npos) << c.what << ": " << why;
      continue;
    }
    ASSERT_TRUE(ok) << c.what << ": " << why;
    ASSERT_EQ(p.width, 32) << c.what;
    ASSERT_EQ(p.height, 32) << c.what;
    // The first row is the picture's bottom: blue, then yellow.
    const uint8_t* first = &p.rgba[0];
    const uint8_t* last = &p.rgba[31 * 4];
    EXPECT_TRUE(first[2] > 240 && first[0] < 15 && first[1] < 15) << c.what;
    EXPECT_TRUE(last[0] > 240 && last[1] > 240 && last[2] < 15) << c.what;
    EXPECT_EQ(first[3], 255) << c.what;
  }
}

}  // namespace
