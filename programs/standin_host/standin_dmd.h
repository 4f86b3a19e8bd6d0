#pragma once
// The host's dot-matrix display: a texture of dots, drawn with the shader program the host builds
// from the source texts it read from its resources SHADERS 514 (vertex) and 515 (fragment), which
// are whatever the module handed out for them.
#include <windows.h>
#include <GL/gl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

struct Dmd {
  GLuint texture = 0;
  GLuint program = 0;
};

// The dots (see standin_scene.h), RGB, top row first.
std::vector<std::uint8_t> dmdImage();
// Compiles and links the two sources; false with the compiler's or linker's message in *error.
bool buildDmdProgram(const std::string& vertexSource, const std::string& fragmentSource, Dmd* dmd,
                     std::string* error);
// Draws the display with the current colour, in window pixels: needs a pixel projection and an
// identity modelview, lighting and blending off.
void drawDmd(const Dmd& dmd, int windowWidth, int windowHeight);

}  // namespace standin
