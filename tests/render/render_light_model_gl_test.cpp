// The draw shaders against the light model computed on the CPU (light_model_reference.h): random
// lights, materials, tone, post-processing values and texture coordinates, one case per 4 x 4
// cell of the framebuffer, every read-back pixel within 2/255 of the reference.
//
// Each cell is a full-cell quad whose vertices share one normal and one texture coordinate, and
// whose `MV` has no linear part: every vertex lands on the same eye-space point, so every fragment
// of the cell sees the same inputs (the position on screen comes from the fixed-function matrices).
// The textures are 256 x 256 with nearest filtering and texels that are a known function of their
// indices, so the reference samples them exactly; coordinates within 1% of a texel edge (10% for
// the latitude-longitude lookups) are drawn again.
#define GL_GLEXT_PROTOTYPES 1
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "gl_test_context.h"
#include "light_model_reference.h"
#include "render/render_shader_library.h"
#include "settings/settings_store.h"
#include "support/temp_folder.h"

namespace {

using reference::M3;
using reference::V3;
using reference::V4;

// A cell of 4 pixels and 16 cells per row give a 64 x 64 framebuffer and 256 cases per pass.
constexpr int kCell = 4;
constexpr int kCellsPerRow = 16;
constexpr int kSize = kCell * kCellsPerRow;
constexpr int kTexture = 256;

// The three test textures: texel (i, j) of texture k.
V4 texel(int k, int i, int j) {
  // Each channel stays within 0..255 through the masks and offsets; for k = 0, i = 10 and j = 20
  // the texel is 10, 20, 130 and 158, so dividing by 255 and rounding in makeTexture gives back
  // the same bytes.
  int c[4];
  if (k == 0) {
    c[0] = i, c[1] = j, c[2] = (3 * i + 5 * j) & 255, c[3] = 128 + ((i ^ j) & 127);
  } else if (k == 1) {
    c[0] = j, c[1] = (i + j) & 255, c[2] = i, c[3] = 255 - ((i * j) & 127);
  } else {
    c[0] = (5 * i) & 255, c[1] = 255 - j, c[2] = (i + 2 * j) & 255, c[3] = 200;
  }
  return {c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, c[3] / 255.0};
}

int texelIndex(double coordinate) {
  // Nearest texel with edge clamping: floor of the coordinate times 256, held to 0..255, so 1.2
  // gives 307 and then 255, and -0.2 gives -52 and then 0.
  return static_cast<int>(std::clamp(std::floor(coordinate * kTexture), 0.0, kTexture - 1.0));
}

V4 sample(int k, double u, double v) { return texel(k, texelIndex(u), texelIndex(v)); }

// Far enough from a texel edge (margin in texels) that rounding on the GPU picks the same texel.
bool clearOfEdges(double coordinate, double margin = 0.01) {
  // A coordinate of 0.5 puts t at exactly 128 and f at 0, so it is rejected; with the default
  // margin only fractions strictly between 0.01 and 0.99 pass.
  const double t = coordinate * kTexture;
  const double f = t - std::floor(t);
  return f > margin && f < 1 - margin;
}

GLuint makeTexture(int k) {
  std::vector<uint8_t> data(kTexture * kTexture * 4);
  for (int j = 0; j < kTexture; ++j) {
    for (int i = 0; i < kTexture; ++i) {
      const V4 c = texel(k, i, j);
      // Rows run along j and texels within a row along i, so u picks i and v picks j, matching
      // sample.
      uint8_t* p = &data[(static_cast<size_t>(j) * kTexture + i) * 4];
      p[0] = static_cast<uint8_t>(std::lround(c.r * 255));
      p[1] = static_cast<uint8_t>(std::lround(c.g * 255));
      p[2] = static_cast<uint8_t>(std::lround(c.b * 255));
      p[3] = static_cast<uint8_t>(std::lround(c.a * 255));
    }
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  // The texture is bound on whichever unit is active, which the caller selects before each call.
  glBindTexture(GL_TEXTURE_2D, name);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTexture, kTexture, 0, GL_RGBA, GL_UNSIGNED_BYTE, data.data());
  // Nearest filtering and clamp-to-edge make the GPU read the single texel that sample picks.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return name;
}

// The helpers below rely on this order: the four ball kinds are contiguous and the normal-map
// kinds come last.
enum class Kind {
  Plain, Grey, Tex, OneShader, LL, UnitOneLL, TexLL,
  BallDirt, BallRefDirt, BallClean, BallRefClean,
  TN, TNnoh, TNSH, TNSHnoh
};

bool isBall(Kind k) { return k >= Kind::BallDirt && k <= Kind::BallRefClean; }
bool isNormalMap(Kind k) { return k >= Kind::TN; }
bool isLatLong(Kind k) { return k == Kind::LL || k == Kind::UnitOneLL || k == Kind::TexLL; }

struct Program {
  const char* vertex;
  const char* fragment;
  Kind kind;
};
// Lets gtest print a parameter as its two shader names.
void PrintTo(const Program& p, std::ostream* os) { *os << p.vertex << " + " << p.fragment; }

// One drawn case: the scene of the reference plus what the vertex shader receives.
struct Case {
  // The scene holds what the reference shades with; its normal is the eye-space normal that
  // randomCase derives, not the attribute.
  reference::Scene scene;
  V3 normal;      // the `normal` attribute
  V3 tangent;     // the `tangent` attribute
  V3 gNormal;     // `GNormal`
  M3 nMatrix;     // `NMatrix`
  double u = 0, v = 0;  // the `texture` attribute
  int coords[2] = {0, 0};  // `texCoords` of units 0 and 1
  int uni[2] = {1, 0};     // `uni`
  // With the all-zero plane the plane value is 0, never above zero, so expected keeps every point.
  double clip[4] = {0, 0, 0, 0};  // `ClipPlane`
};

class Random {
 public:
  // A fixed seed makes the same cases come back on every run.
  explicit Random(uint32_t seed) : engine_(seed) {}
  double operator()(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(engine_); }
  // pick returns 0..n-1 inclusive; the real ranges are half-open.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine_); }
  V3 v3(double lo, double hi) { return {(*this)(lo, hi), (*this)(lo, hi), (*this)(lo, hi)}; }
  V4 colour() { return {(*this)(0, 1), (*this)(0, 1), (*this)(0, 1), (*this)(0, 1)}; }

 private:
  std::mt19937 engine_;
};

// The eye-space normal the vertex shader hands on.
V3 eyeNormal(const Case& c, bool substitutes) {
  // When substituting, a normal shorter than 0.1 is replaced by GNormal before NMatrix is applied;
  // the result is normalized.
  const V3 n = substitutes && reference::length(c.normal) < 0.1 ? c.gNormal : c.normal;
  return reference::normalize(c.nMatrix * n);
}

// Texture coordinates of a unit: own, sphere map (1) or the reflection vector (3).
void unitCoordinates(const Case& c, int which, double* u, double* v) {
  const V3 n = c.scene.normal;
  // Mode 1 takes the sphere-map coordinates of the eye-space position and normal, mode 3 the x and
  // y of the reflected view direction, and any other mode, 0 included, the case's own coordinates.
  if (which == 1) return reference::sphereMap(c.scene.position, n, u, v);
  if (which == 3) {
    const V3 r = reference::reflect(reference::normalize(c.scene.position), n);
    *u = r.x;
    *v = r.y;
    return;
  }
  *u = c.u;
  *v = c.v;
}

// Samples texture k at (u, v) unless the coordinate lies too close to a texel edge.
// The latitude-longitude coordinates go through the GPU's atan and asin, which are less exact.
struct Sampler {
  bool clear = true;
  V4 operator()(int k, double u, double v, double margin = 0.01) {
    // Once any sampled coordinate lies near a texel edge clear stays false, but the sample is
    // still returned so the caller finishes its arithmetic and rejects the case afterwards.
    clear = clear && clearOfEdges(u, margin) && clearOfEdges(v, margin);
    return sample(k, u, v);
  }
};

// The normal-map shaders: the material at the (shifted) coordinate and the lit colour.
bool normalMapped(const Case& c, Kind kind, V4* out) {
  const reference::Scene& s = c.scene;
  // toneMap.r is the exponent handed to reference::linear for every colour below.
  const double g = s.toneMap.r;
  const V3 n = s.normal;
  const V3 t = reference::normalize(c.nMatrix * c.tangent);
  // The tangent frame is t, b = t x n, and n.
  const V3 b = reference::normalize(reference::cross(t, n));
  Sampler at;
  double cu = c.u, cv = c.v;
  // Only TN and TNSH shift the coordinate by the parallax search; the _noh kinds sample at the
  // attribute coordinate.
  if (kind == Kind::TN || kind == Kind::TNSH) {
    const V3 ev = reference::normalize(s.position);
    const V3 tv = reference::normalize({reference::dot(ev, t), -reference::dot(ev, b), -reference::dot(ev, n)});
    // A view along the surface spreads the search over the whole map: float rounding then moves it.
    if (std::fabs(tv.z) < 0.3) return false;
    // The step runs along tv's x and y over its z, scaled by toneMap2.g; with |tv.z| at least 0.3
    // it stays under about 3.2 times toneMap2.g per unit of depth.
    const double du = tv.x * s.toneMap2.g / tv.z, dv = tv.y * s.toneMap2.g / tv.z;
    double closest = 0;
    // The height at a coordinate is the alpha of texture 1 less toneMap2.b, and these samples also
    // feed the edge check.
    const double depth = reference::parallaxDepth(
        [&](double u, double v) { return at(1, u, v).a - s.toneMap2.b; }, c.u, c.v, du, dv, &closest);
    // When parallaxDepth reports a closest value under 1e-4 the case is dropped and another drawn.
    if (closest < 1e-4) return false;
    cu += depth * du;
    cv += depth * dv;
  }
  V4 colour = s.frontDiffuse * at(0, cu, cv);
  colour = reference::linear(colour, g);
  V3 spec = reference::linear(s.frontSpecular, g).rgb();
  // Specular starts from the material and, for the SH kinds, is multiplied by texture 2 at the
  // shifted coordinate.
  if (kind == Kind::TNSH || kind == Kind::TNSHnoh) spec = spec * reference::linear(at(2, cu, cv), g).rgb();
  const V4 nm = at(1, cu, cv);
  // Red and green are remapped from 0..1 to -1..1 and z is rebuilt to unit length, held at zero; r
  // = g = 0.5 gives m = (0, 0, 1).
  V3 m{2 * nm.r - 1, 2 * nm.g - 1, 0};
  m.z = std::sqrt(std::max(1 - m.x * m.x - m.y * m.y, 0.0));
  // The edge check covers every sample above, those of the parallax search included.
  if (!at.clear) return false;
  reference::Scene lit = s;
  lit.normal = reference::normalize(t * m.x + b * m.y + n * m.z);
  *out = reference::shade(lit, {colour, spec, {}, nm.b}, false, false);
  return true;
}

// The expected pixel; false when a coordinate lies too close to a texel edge.
bool expected(const Case& c, Kind kind, V4* out) {
  const reference::Scene& s = c.scene;
  // A point where the plane evaluates above zero is discarded by the shader and leaves the cleared
  // pixel, so no texture is sampled and no edge check applies.
  if (c.clip[0] * s.position.x + c.clip[1] * s.position.y + c.clip[2] * s.position.z + c.clip[3] > 0) {
    *out = {0, 0, 0, 0};  // discarded: the cleared framebuffer
    return true;
  }
  if (isNormalMap(kind)) return normalMapped(c, kind, out);
  const double g = s.toneMap.r;
  const V4 kd = reference::linear(s.frontDiffuse, g);
  const V4 ks = reference::linear(s.frontSpecular, g);
  // The direction from the point to the eye at the origin.
  const V3 e = reference::normalize(s.position * -1.0);
  double u0, v0, u1, v1;
  // The ball kinds ignore texCoords: unit 0 takes its own coordinates and unit 1 the sphere map.
  unitCoordinates(c, isBall(kind) ? 0 : c.coords[0], &u0, &v0);
  unitCoordinates(c, isBall(kind) ? 1 : c.coords[1], &u1, &v1);
  Sampler at;
  reference::Material m{kd, ks.rgb(), {}};
  if (isLatLong(kind)) {
    double lu, lv;
    reference::latLong(c.nMatrix, s.normal, e, s.toneMap2.a, &lu, &lv);
    const double f = reference::facing(s.normal, e);
    // LL reads the environment from texture 0, the other two from texture 1, with a 10% margin for
    // the GPU's less exact atan and asin; f scales the diffuse down and the environment term up.
    const V4 env = reference::linear(at(kind == Kind::LL ? 0 : 1, lu, lv, 0.1), g);
    m = {{kd.r * (1 - f), kd.g * (1 - f), kd.b * (1 - f), kd.a}, ks.rgb(), kd.rgb() * env.rgb() * f};
    // UnitOneLL replaces the material's specular with white.
    if (kind == Kind::UnitOneLL) m = {m.diffuse, {1, 1, 1}, env.rgb() * f};
    if (kind == Kind::TexLL) {
      const V4 t0 = reference::linear(at(0, u0, v0), g);
      m = {kd * t0, ks.rgb() * t0.rgb(), kd.rgb() * env.rgb() * f};
    }
  } else if (kind == Kind::Grey) {
    // Grey ignores every texture: each colour channel is 0.22 times the diffuse alpha, which is
    // kept as alpha.
    const double a = s.frontDiffuse.a;
    m = {{0.22 * a, 0.22 * a, 0.22 * a, a}, ks.rgb(), {}};
  } else if (kind == Kind::Tex) {
    const V4 t0 = reference::linear(at(0, u0, v0), g);
    m = {kd * t0, ks.rgb() * t0.rgb(), {}};
  } else if (kind == Kind::OneShader) {
    const V4 t0 = reference::linear(at(0, u0, v0), g);
    const V4 t1 = reference::linear(at(1, u1, v1), g);
    // uni picks from this table, 0 none, 1 white, 2 texture 0, 3 texture 1, 4 their product; the
    // first pick scales diffuse and specular and the second becomes the third material term.
    const V4 k[5] = {{0, 0, 0, 0}, {1, 1, 1, 1}, t0, t1, t0 * t1};
    const V4 dif = k[c.uni[0]], ref = k[c.uni[1]];
    m = {kd * dif, ks.rgb() * dif.rgb(), ref.rgb()};
  } else if (isBall(kind)) {
    // Only texture 1 goes through linear here; textures 0 and 2 are used as stored.
    const V4 t0 = at(0, u0, v0);
    const V4 t1 = reference::linear(at(1, u1, v1), g);
    const V4 t2 = at(2, u1, v1);
    const bool dirt = kind == Kind::BallDirt || kind == Kind::BallRefDirt;
    const bool withPlayfield = kind == Kind::BallDirt || kind == Kind::BallClean;
    const V4 under = kind == Kind::BallDirt ? V4{0, 0, 0, 1} : V4{0, 0, 0, s.frontDiffuse.a};
    // The dirt kinds mix the diffuse towards the under colour by texture 0 and scale specular by
    // one minus it; the playfield kinds add texture 2's colour without alpha.
    const V4 base = dirt ? reference::mix(kd, under, t0) : kd;
    m.diffuse = base * t1 + (withPlayfield ? V4{t2.r, t2.g, t2.b, 0} : V4{});
    m.specular = dirt ? ks.rgb() * (V3{1, 1, 1} - t0.rgb()) : ks.rgb();
  }
  if (!at.clear) return false;
  // The third shade flag is off for Grey and the balls, the fourth only for the balls.
  const bool lightThrough = !isBall(kind);
  *out = reference::shade(s, m, kind != Kind::Grey && !isBall(kind), lightThrough);
  return true;
}

Case randomCase(Random& rnd, Kind kind) {
  Case c;
  reference::Scene& s = c.scene;
  s.numLight = rnd.pick(10);  // 9: more than the eight lights read
  // All eight lights get values whatever the count, so the lights past the count still hold finite
  // settings.
  for (int i = 0; i < 8; ++i) {
    reference::Light& l = s.lights[i];
    l.ambient = rnd.v3(0, 0.3);
    l.diffuse = rnd.v3(0, 1);
    l.specular = rnd.v3(0, 1);
    l.constant = rnd(0.5, 1.5);
    l.linear = rnd(0, 0.005);
    l.quadratic = rnd(0, 2e-5);
    l.position = rnd.v3(-150, 150);
  }
  // One case in eight sets toneMap.g to zero, a value the 0.5..60 range never reaches.
  s.toneMap = {rnd(1.6, 2.6), rnd.pick(8) == 0 ? 0.0 : rnd(0.5, 60), rnd(0.5, 1.5), rnd(0, 1.5)};
  s.toneMap2 = {rnd(0, 1), rnd(0, 0.1), rnd(-0.2, 0.2), rnd(0, 1)};
  s.pp = {rnd(0, 2), rnd(-0.1, 0.1), rnd(0.6, 1.4), rnd(0.6, 1.6)};
  s.frontDiffuse = rnd.colour();
  s.frontSpecular = rnd.colour();
  // z from -250 to -20 keeps the point in front of the eye.
  s.position = {rnd(-60, 60), rnd(-60, 60), rnd(-250, -20)};
  for (double& m : c.nMatrix.m) m = rnd(-1, 1);
  c.normal = rnd.v3(-1, 1);
  // Random normals are kept at length 0.2 or more, so only the deliberate short normal below falls
  // under the 0.1 substitution threshold.
  if (reference::length(c.normal) < 0.2) c.normal = {0, 0, 1};
  c.gNormal = rnd.v3(-1, 1);
  if (!isBall(kind) && rnd.pick(5) == 0) c.normal = {0.02, 0.03, 0};  // too short: GNormal
  c.tangent = rnd.v3(-1, 1);
  c.u = rnd(-0.2, 1.2);
  c.v = rnd(-0.2, 1.2);
  // These are the own, sphere-map and reflection modes of unitCoordinates.
  const int modes[3] = {0, 1, 3};
  c.coords[0] = modes[rnd.pick(3)];
  c.coords[1] = modes[rnd.pick(3)];
  // The six rows of the one-shader program.
  const int rows[6][2] = {{1, 0}, {2, 0}, {1, 3}, {2, 3}, {4, 0}, {3, 0}};
  const int row = rnd.pick(6);
  c.uni[0] = rows[row][0];
  c.uni[1] = rows[row][1];
  // Half the cases get a random plane, its offset scaled to -100..100 so that points land on both
  // sides; the rest keep the all-zero plane.
  if (rnd.pick(2) == 0) {
    for (double& p : c.clip) p = rnd(-1, 1);
    c.clip[3] *= 100;
  }
  // The eye-space normal is derived last, once the normal and GNormal are settled; the ball kinds
  // never substitute.
  s.normal = eyeNormal(c, !isBall(kind));
  return c;
}

void drawCase(GLuint program, const Case& c, int cell) {
  const reference::Scene& s = c.scene;
  // Each case gets its own 4 x 4 viewport; cell 17 lands at (4, 4).
  glViewport((cell % kCellsPerRow) * kCell, (cell / kCellsPerRow) * kCell, kCell, kCell);
  for (int i = 0; i < 8; ++i) {
    const reference::Light& l = s.lights[i];
    const GLfloat ambient[4] = {float(l.ambient.x), float(l.ambient.y), float(l.ambient.z), 1};
    const GLfloat diffuse[4] = {float(l.diffuse.x), float(l.diffuse.y), float(l.diffuse.z), 1};
    const GLfloat specular[4] = {float(l.specular.x), float(l.specular.y), float(l.specular.z), 1};
    glLightfv(GL_LIGHT0 + i, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0 + i, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0 + i, GL_SPECULAR, specular);
    glLightf(GL_LIGHT0 + i, GL_CONSTANT_ATTENUATION, float(l.constant));
    glLightf(GL_LIGHT0 + i, GL_LINEAR_ATTENUATION, float(l.linear));
    glLightf(GL_LIGHT0 + i, GL_QUADRATIC_ATTENUATION, float(l.quadratic));
  }
  auto at = [&](const char* name) { return glGetUniformLocation(program, name); };
  // Column-major with a zero linear part and the position in the translation column, so every
  // vertex maps to s.position.
  const GLfloat mv[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                          float(s.position.x), float(s.position.y), float(s.position.z), 1};
  glUniformMatrix4fv(at("MV"), 1, GL_FALSE, mv);
  GLfloat nm[9];
  for (int i = 0; i < 9; ++i) nm[i] = float(c.nMatrix.m[i]);
  glUniformMatrix3fv(at("NMatrix"), 1, GL_FALSE, nm);
  // The light positions go in as a uniform array, while colours and attenuation go through the
  // fixed-function light state.
  GLfloat positions[24];
  for (int i = 0; i < 8; ++i) {
    positions[3 * i] = float(s.lights[i].position.x);
    positions[3 * i + 1] = float(s.lights[i].position.y);
    positions[3 * i + 2] = float(s.lights[i].position.z);
  }
  glUniform3fv(at("lightPos"), 8, positions);
  glUniform1i(at("NumLight"), s.numLight);
  glUniform4f(at("ClipPlane"), float(c.clip[0]), float(c.clip[1]), float(c.clip[2]), float(c.clip[3]));
  glUniform3f(at("GNormal"), float(c.gNormal.x), float(c.gNormal.y), float(c.gNormal.z));
  auto set4 = [&](const char* name, V4 v) { glUniform4f(at(name), float(v.r), float(v.g), float(v.b), float(v.a)); };
  set4("qivToneMap", s.toneMap);
  set4("qivToneMap2", s.toneMap2);
  set4("qivPP", s.pp);
  set4("FrontMaterial_diffuse", s.frontDiffuse);
  set4("FrontMaterial_specular", s.frontSpecular);
  glUniform4f(at("uni"), float(c.uni[0]), float(c.uni[1]), 0, 0);
  glUniform4f(at("texCoords"), float(c.coords[0]), float(c.coords[1]), 0, 0);
  // Attributes 1 to 3 stay constant over the quad; only attribute 0, the corners, varies.
  glVertexAttrib3f(1, float(c.normal.x), float(c.normal.y), float(c.normal.z));
  glVertexAttrib2f(2, float(c.u), float(c.v));
  glVertexAttrib3f(3, float(c.tangent.x), float(c.tangent.y), float(c.tangent.z));
  // The four corners as a strip cover the cell's viewport.
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

class LightModel : public ::testing::TestWithParam<Program> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(context_.ok()) << context_.error();
    folder_ = testsupport::makeTempDir("zax-light-model-");
    // The settings point the module folder at the temporary directory, which TearDown removes.
    settings::setModuleFolder(folder_.c_str());
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // The context is sized to the 64 x 64 framebuffer of cells.
  testsupport::GlTestContext context_{kSize, kSize};
  std::string folder_;
};

TEST_P(LightModel, PixelsMatchTheReference) {
  const Program& p = GetParam();
  const GLuint program = render::createProgram(p.vertex, nullptr, p.fragment);
  ASSERT_NE(program, 0u);
  glUseProgram(program);
  // Samplers tex, tex2 and tex3 read units 0, 1 and 2, where the loop below creates textures 0, 1
  // and 2.
  glUniform1i(glGetUniformLocation(program, "tex"), 0);
  glUniform1i(glGetUniformLocation(program, "tex2"), 1);
  glUniform1i(glGetUniformLocation(program, "tex3"), 2);
  for (int k = 0; k < 3; ++k) {
    glActiveTexture(GL_TEXTURE0 + k);
    makeTexture(k);
  }
  glActiveTexture(GL_TEXTURE0);
  // Identity fixed-function matrices map the corner attribute straight to the viewport.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const GLfloat corners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);

  // The seed differs by kind, so each shader gets its own cases, which repeat between runs.
  Random rnd(20261213u + static_cast<uint32_t>(p.kind));
  int mismatches = 0, checked = 0, discarded = 0;
  // Four passes of 256 cells check 1024 pixels per shader.
  for (int pass = 0; pass < 4; ++pass) {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<Case> cases;
    std::vector<V4> want;
    // A case rejected by expected is neither drawn nor stored, so the cell index stays equal to
    // the number of stored cases.
    while (cases.size() < kCellsPerRow * kCellsPerRow) {
      Case c = randomCase(rnd, p.kind);
      V4 e;
      if (!expected(c, p.kind, &e)) continue;
      drawCase(program, c, static_cast<int>(cases.size()));
      cases.push_back(c);
      want.push_back(e);
    }
    // A GL error from the draws stops the test before the read-back.
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::vector<uint8_t> px = context_.readPixels();
    for (size_t i = 0; i < cases.size(); ++i) {
      // The compared pixel sits two pixels into its cell on each axis.
      const int x = static_cast<int>(i % kCellsPerRow) * kCell + kCell / 2;
      const int y = static_cast<int>(i / kCellsPerRow) * kCell + kCell / 2;
      const uint8_t* got = &px[(static_cast<size_t>(y) * kSize + x) * 4];
      const double w[4] = {want[i].r, want[i].g, want[i].b, want[i].a};
      bool ok = true;
      // Each channel must lie within 2 of the reference times 255.
      for (int ch = 0; ch < 4; ++ch) ok = ok && std::fabs(got[ch] - w[ch] * 255.0) <= 2.0;
      ++checked;
      // A discarded cell shows as zero red and zero alpha in the reference.
      if (w[3] == 0 && w[0] == 0) ++discarded;
      // Only the first five mismatches are described; the count includes them all.
      if (!ok && ++mismatches <= 5) {
        const reference::Scene& s = cases[i].scene;
        ADD_FAILURE() << p.fragment << " case " << pass << "/" << i << ": got " << int(got[0]) << " "
                      << int(got[1]) << " " << int(got[2]) << " " << int(got[3]) << ", want "
                      << w[0] * 255 << " " << w[1] * 255 << " " << w[2] * 255 << " " << w[3] * 255
                      << " (lights " << s.numLight << ", exponent " << s.toneMap.g << ", coords "
                      << cases[i].coords[0] << "/" << cases[i].coords[1] << ", uni " << cases[i].uni[0]
                      << "/" << cases[i].uni[1] << ")";
      }
    }
  }
  EXPECT_EQ(mismatches, 0) << "of " << checked;
  // The random planes discard some cases and keep most.
  EXPECT_GT(discarded, 0);
  EXPECT_LT(discarded, checked / 2);
  glDeleteProgram(program);
}

// Each test is named after its fragment shader.
INSTANTIATE_TEST_SUITE_P(Shaders, LightModel,
                         ::testing::Values(Program{"vsRe", "fsRe", Kind::Plain},
                                           Program{"vsRe", "fsReGrey", Kind::Grey},
                                           Program{"vsRe", "fsReTex", Kind::Tex},
                                           Program{"vsRe", "fsReUNI", Kind::OneShader},
                                           Program{"vsRe", "fsReLL", Kind::LL},
                                           Program{"vsRe", "fsRe_LL", Kind::UnitOneLL},
                                           Program{"vsRe", "fsReTexLL", Kind::TexLL},
                                           Program{"vsBall", "fsBallDirt", Kind::BallDirt},
                                           Program{"vsBall", "fsBallRefDirt", Kind::BallRefDirt},
                                           Program{"vsBall", "fsBallClean", Kind::BallClean},
                                           Program{"vsBall", "fsBallRefClean", Kind::BallRefClean},
                                           Program{"vsReTN", "fsReTN", Kind::TN},
                                           Program{"vsReTN", "fsReTN_noh", Kind::TNnoh},
                                           Program{"vsReTN", "fsReTNSH", Kind::TNSH},
                                           Program{"vsReTN", "fsReTNSH_noh", Kind::TNSHnoh}),
                         [](const ::testing::TestParamInfo<Program>& info) { return std::string(info.param.fragment); });

}  // namespace
