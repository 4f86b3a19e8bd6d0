#pragma once
// The shader library: every GLSL text of the module is a "TEXT" resource named after the shader
// (looked up case-insensitively), compiled by name and linked with fixed attribute slots
// (0 vertex, 1 normal, 2 texture, 3 tangent). Failures are appended to the debug log file.
#include <cstdint>

namespace render {

// A text shorter than 51 characters is a resource name, a longer one GLSL source. Returns the
// shader object, or 0 (a missing resource gives 0 without a message).
uint32_t compileShader(const char* nameOrSource, uint32_t glShaderType);

// Links vertex + geometry (null for none) + fragment. Returns the program object, or 0.
uint32_t createProgram(const char* vertex, const char* geometry, const char* fragment);

}  // namespace render
