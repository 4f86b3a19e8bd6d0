// The default font: 5x7 pixel glyphs (capitals, digits, common punctuation; small letters are
// drawn as capitals), each lit pixel a quad, drawn with a program of its own so that no
// fixed-function state of the host is touched.
#include <cstring>
#include <vector>

#include "renderingengine/re_gl.h"
#include "renderingengine/re_model.h"
#include "renderingengine/re_state.h"

namespace ReZAX {
namespace {

// One character's bitmap: seven rows of five columns, read by Print with the mask 0x10 >> col, so
// column 0 is bit 4 and column 4 is bit 0.
struct Glyph {
  char c;
  uint8_t rows[7];  // top row first, bit 4 is the left column
};

// Searched in order by glyphOf, which takes the first entry whose character matches. A character
// missing from this table is drawn as the '?' entry.
const Glyph kGlyphs[] = {
    {'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}},
    {'\'', {0x0C, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}},
    {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
    {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}},
    {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F}},
};

// Small letters are folded to capitals first, so 'q' finds the 'Q' entry. A space gives null,
// which Print skips while still advancing the pen. Any other unlisted character, such as '#',
// gives the '?' glyph. The recursion ends because '?' is in the table.
const Glyph* glyphOf(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const Glyph& g : kGlyphs)
    if (g.c == c) return &g;
  return c == ' ' ? nullptr : glyphOf('?');
}

// Positions come in window pixels from the viewport's corner, and toClip holds 2/width and
// 2/height. For example, with an 800-pixel-wide viewport, x = 400 maps to 400 * 0.0025 - 1 = 0,
// the centre in clip space.
const char kVertex[] = R"(#version 140
in vec2 inPos;
uniform vec2 toClip;
void main() { gl_Position = vec4(inPos * toClip - 1.0, 0.0, 1.0); }
)";
const char kFragment[] = R"(#version 140
uniform vec4 colour;
out vec4 fragColour;
void main() { fragColour = colour; }
)";

// The GL objects are created by the first Print that needs them and deleted by release. Once
// deleted, the next Print builds them again.
class PixelFont final : public IFont {
 public:
  void Print(float x, float y, float size, const glm::vec4& colour, const char* text) override;
  // Uses the same six-pixel advance per character as Print, so spaces and unlisted characters
  // count too. For example, size 16 gives a pixel of 2, so "AB" is 2 * 6 * 2 = 24 wide. Null text
  // has width 0.
  float Width(float size, const char* text) const override {
    return text ? static_cast<float>(std::strlen(text)) * 6.0f * size / 8.0f : 0.0f;
  }
  void release();

 private:
  bool ready();
  // All four stay 0 until ready succeeds, and a nonzero program_ means the other three exist too.
  // release relies on this.
  unsigned program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0;
  int toClip_ = -1, colour_ = -1;
};

// The single instance handed out by GetDefaultFont. Its GL calls need the host's context to be
// current.
PixelFont g_font;

// Returns at once once a program exists. Otherwise it builds the program; a failed link leaves
// everything at 0, so the next call tries again.
bool PixelFont::ready() {
  if (program_) return true;
  const unsigned vs = glCreateShader(GL_VERTEX_SHADER), fs = glCreateShader(GL_FRAGMENT_SHADER);
  const char* v = kVertex;
  const char* f = kFragment;
  glShaderSource(vs, 1, &v, nullptr);
  glShaderSource(fs, 1, &f, nullptr);
  glCompileShader(vs);
  glCompileShader(fs);
  program_ = glCreateProgram();
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  // Binding inPos to location 0 before linking matches the attribute index that Print sets up with
  // glVertexAttribPointer(0, ...).
  glBindAttribLocation(program_, 0, "inPos");
  glLinkProgram(program_);
  // The shaders can be deleted once linked: the program keeps them while they stay attached.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    glDeleteProgram(program_);
    program_ = 0;
    return false;
  }
  toClip_ = glGetUniformLocation(program_, "toClip");
  colour_ = glGetUniformLocation(program_, "colour");
  // These are created only after a successful link, so a failed build leaves nothing for release
  // to delete.
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ibo_);
  return true;
}

// Builds one quad per lit pixel on the CPU at every call, uploads them into the streamed buffers
// and draws them all in one call. (x, y) is the bottom-left corner of the text in viewport pixels.
void PixelFont::Print(float x, float y, float size, const glm::vec4& colour, const char* text) {
  try {
    // Null text draws nothing. The catch swallows any allocation failure of the two vectors.
    if (text == nullptr || !ready()) return;
    const float px = size / 8.0f;  // seven rows and a gap
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
    float left = x;
    // The pen moves six pixels per character: five columns and a gap.
    for (const char* c = text; *c; ++c, left += 6.0f * px) {
      const Glyph* g = glyphOf(*c);
      if (g == nullptr) continue;
      for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col) {
          if (!(g->rows[row] & (0x10 >> col))) continue;
          // Row 0 is the top, and y grows upwards. With a pixel of 2, row 0 starts at y + 12 and
          // row 6 at y.
          const float x0 = left + col * px, y0 = y + (6 - row) * px;
          // Each vertex takes two floats, so this is the index of the quad's first vertex.
          const uint32_t base = static_cast<uint32_t>(vertices.size() / 2);
          const float quad[8] = {x0, y0, x0 + px, y0, x0 + px, y0 + px, x0, y0 + px};
          vertices.insert(vertices.end(), quad, quad + 8);
          // Two triangles, 0-1-2 and 0-2-3, cover the quad.
          const uint32_t tri[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
          indices.insert(indices.end(), tri, tri + 6);
        }
    }
    // Text with no lit pixel, for example only spaces, makes no GL call.
    if (indices.empty()) return;
    GLint viewport[4] = {0, 0, 1, 1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    MeshToDraw::ForceRestart();
    glUseProgram(program_);
    // A zero or negative viewport size is replaced by 1, so the division always has a positive
    // divisor.
    glUniform2f(toClip_, 2.0f / static_cast<float>(viewport[2] > 0 ? viewport[2] : 1),
                2.0f / static_cast<float>(viewport[3] > 0 ? viewport[3] : 1));
    glUniform4f(colour_, colour.r, colour.g, colour.b, colour.a);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    // The stride is 8 bytes: two floats per vertex.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                 indices.data(), GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(0);
  } catch (...) {
  }
}

// Deletes only when a program exists, then zeroes every name. A second call does nothing more, and
// a later Print rebuilds everything.
void PixelFont::release() {
  if (program_) {
    glDeleteProgram(program_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
  }
  program_ = vao_ = vbo_ = ibo_ = 0;
}

}  // namespace

// Called by RE::ReleaseAll, so the font's GL objects go with the rest of the library's.
void releaseDefaultFont() { g_font.release(); }

namespace RE {
// Always the same object. Its resources come and go with ready and release.
IFont* GetDefaultFont() { return &g_font; }
}  // namespace RE

}  // namespace ReZAX
