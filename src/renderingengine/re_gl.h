#pragma once
// OpenGL for the rendering engine library: GLEW's entry points in the Windows library (initialised
// by RE::Init with the host's context current), the system library's prototypes natively.
#if defined(_WIN32)
#include <GL/glew.h>
#else
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#endif
