#pragma once
// The module's one table of OpenGL (and WGL) entry points. For an intercepted function the entry is
// its real pointer, through which every hook and the overlay reach the real code (the interception
// rewrites the variable to lead past the hook); the other entries are the non-intercepted functions
// the camera and the overlay call. Portable: handles are void*, types are the OpenGL ones by size.
// It starts with the system's functions (the imported addresses in the module); tests may replace
// entries with recording ones.
#include <cstdint>

#include "platform/platform_first_use.h"

#if defined(_WIN32)
#define ZAX_APIENTRY __stdcall
#else
#define ZAX_APIENTRY
#endif

namespace gl {
using GLenum = uint32_t;
using GLbitfield = uint32_t;
using GLuint = uint32_t;
using GLint = int32_t;
using GLsizei = int32_t;
using GLfloat = float;
using GLdouble = double;
using GLubyte = uint8_t;
using GLboolean = uint8_t;
using GLclampf = float;

constexpr GLenum kModelview = 0x1700;
constexpr GLenum kProjection = 0x1701;
constexpr GLenum kModelviewMatrix = 0x0BA6;
constexpr GLenum kProjectionMatrix = 0x0BA7;
constexpr GLbitfield kDepthBufferBit = 0x100;
constexpr GLbitfield kStencilBufferBit = 0x400;
constexpr GLbitfield kColorBufferBit = 0x4000;
constexpr GLenum kLight0 = 0x4000;
constexpr GLenum kAmbient = 0x1200;
constexpr GLenum kDiffuse = 0x1201;
constexpr GLenum kSpecular = 0x1202;
constexpr GLenum kPosition = 0x1203;
constexpr GLenum kConstantAttenuation = 0x1207;
constexpr GLenum kLinearAttenuation = 0x1208;
constexpr GLenum kQuadraticAttenuation = 0x1209;
constexpr GLenum kEmission = 0x1600;
constexpr GLenum kShininess = 0x1601;
constexpr GLenum kBack = 0x0405;
constexpr GLenum kClipPlane0 = 0x3000;
constexpr GLenum kLighting = 0x0B50;
constexpr GLenum kFramebufferSrgb = 0x8DB9;
constexpr GLenum kUnsignedByte = 0x1401;
constexpr GLenum kRgba = 0x1908;
constexpr GLenum kTexture2D = 0x0DE1;
constexpr GLbitfield kTextureBit = 0x00040000;
constexpr GLenum kTextureMagFilter = 0x2800;
constexpr GLenum kTextureMinFilter = 0x2801;
constexpr GLenum kTextureWrapS = 0x2802;
constexpr GLenum kTextureWrapT = 0x2803;
constexpr GLenum kNearest = 0x2600;
constexpr GLenum kClamp = 0x2900;
constexpr GLenum kPixelUnpackBuffer = 0x88EC;
constexpr GLenum kStreamDraw = 0x88E0;
constexpr GLenum kWriteOnly = 0x88B9;
}  // namespace gl

namespace platform {

struct RealPointers {
  // First set (OpenGL rows).
  void(ZAX_APIENTRY* glMultMatrixf)(const gl::GLfloat* m);
  void(ZAX_APIENTRY* glTranslated)(gl::GLdouble x, gl::GLdouble y, gl::GLdouble z);
  void(ZAX_APIENTRY* glTranslatef)(gl::GLfloat x, gl::GLfloat y, gl::GLfloat z);
  void(ZAX_APIENTRY* glScalef)(gl::GLfloat x, gl::GLfloat y, gl::GLfloat z);
  void(ZAX_APIENTRY* glLightfv)(gl::GLenum light, gl::GLenum pname, const gl::GLfloat* params);
  void(ZAX_APIENTRY* glOrtho)(gl::GLdouble l, gl::GLdouble r, gl::GLdouble b, gl::GLdouble t,
                              gl::GLdouble n, gl::GLdouble f);
  void(ZAX_APIENTRY* glClear)(gl::GLbitfield mask);
  void(ZAX_APIENTRY* glGenTextures)(gl::GLsizei n, gl::GLuint* names);
  void(ZAX_APIENTRY* glDeleteTextures)(gl::GLsizei n, const gl::GLuint* names);
  void(ZAX_APIENTRY* glTexImage2D)(gl::GLenum target, gl::GLint level, gl::GLint internalFormat,
                                   gl::GLsizei w, gl::GLsizei h, gl::GLint border,
                                   gl::GLenum format, gl::GLenum type, const void* pixels);
  void(ZAX_APIENTRY* glFrustum)(gl::GLdouble l, gl::GLdouble r, gl::GLdouble b, gl::GLdouble t,
                                gl::GLdouble n, gl::GLdouble f);
  // First set (WGL and GDI rows); handles are HDC/HGLRC.
  void*(ZAX_APIENTRY* wglCreateContext)(void* dc);
  int(ZAX_APIENTRY* wglDeleteContext)(void* rc);
  int(ZAX_APIENTRY* wglMakeCurrent)(void* dc, void* rc);
  int(ZAX_APIENTRY* SwapBuffers)(void* dc);
  void*(ZAX_APIENTRY* wglGetProcAddress)(const char* name);
  int(ZAX_APIENTRY* ChoosePixelFormat)(void* dc, const void* descriptor);
  int(ZAX_APIENTRY* SetPixelFormat)(void* dc, int format, const void* descriptor);

  // Second set, in table order.
  void(ZAX_APIENTRY* glCallLists)(gl::GLsizei n, gl::GLenum type, const void* lists);
  void(ZAX_APIENTRY* glCallList)(gl::GLuint list);
  void(ZAX_APIENTRY* glMaterialf)(gl::GLenum face, gl::GLenum pname, gl::GLfloat v);
  void(ZAX_APIENTRY* glMaterialfv)(gl::GLenum face, gl::GLenum pname, const gl::GLfloat* v);
  gl::GLuint(ZAX_APIENTRY* glGenLists)(gl::GLsizei range);
  void(ZAX_APIENTRY* glNewList)(gl::GLuint list, gl::GLenum mode);
  void(ZAX_APIENTRY* glVertexPointer)(gl::GLint size, gl::GLenum type, gl::GLsizei stride,
                                      const void* p);
  void(ZAX_APIENTRY* glTexCoordPointer)(gl::GLint size, gl::GLenum type, gl::GLsizei stride,
                                        const void* p);
  void(ZAX_APIENTRY* glNormalPointer)(gl::GLenum type, gl::GLsizei stride, const void* p);
  void(ZAX_APIENTRY* glDrawArrays)(gl::GLenum mode, gl::GLint first, gl::GLsizei count);
  void(ZAX_APIENTRY* glEndList)();
  void(ZAX_APIENTRY* glColor4ub)(gl::GLubyte r, gl::GLubyte g, gl::GLubyte b, gl::GLubyte a);
  void(ZAX_APIENTRY* glColor4fv)(const gl::GLfloat* v);
  void(ZAX_APIENTRY* glColor4f)(gl::GLfloat r, gl::GLfloat g, gl::GLfloat b, gl::GLfloat a);
  void(ZAX_APIENTRY* glColor3f)(gl::GLfloat r, gl::GLfloat g, gl::GLfloat b);
  void(ZAX_APIENTRY* glEnable)(gl::GLenum cap);
  void(ZAX_APIENTRY* glDisable)(gl::GLenum cap);
  void(ZAX_APIENTRY* glRotatef)(gl::GLfloat a, gl::GLfloat x, gl::GLfloat y, gl::GLfloat z);
  void(ZAX_APIENTRY* glMatrixMode)(gl::GLenum mode);
  void(ZAX_APIENTRY* glPushMatrix)();
  void(ZAX_APIENTRY* glPopMatrix)();
  void(ZAX_APIENTRY* glLoadIdentity)();
  void(ZAX_APIENTRY* glBindTexture)(gl::GLenum target, gl::GLuint texture);
  void(ZAX_APIENTRY* glClipPlane)(gl::GLenum plane, const gl::GLdouble* equation);
  void(ZAX_APIENTRY* glNormal3f)(gl::GLfloat x, gl::GLfloat y, gl::GLfloat z);
  void(ZAX_APIENTRY* glNormal3fv)(const gl::GLfloat* v);
  void(ZAX_APIENTRY* glBlendFunc)(gl::GLenum s, gl::GLenum d);
  void(ZAX_APIENTRY* glBegin)(gl::GLenum mode);
  void(ZAX_APIENTRY* glAlphaFunc)(gl::GLenum func, gl::GLclampf ref);
  void(ZAX_APIENTRY* glStencilFunc)(gl::GLenum func, gl::GLint ref, gl::GLuint mask);
  void(ZAX_APIENTRY* glStencilOp)(gl::GLenum fail, gl::GLenum zfail, gl::GLenum zpass);
  void(ZAX_APIENTRY* glColorMask)(gl::GLboolean r, gl::GLboolean g, gl::GLboolean b,
                                  gl::GLboolean a);
  void(ZAX_APIENTRY* glTexGenf)(gl::GLenum coord, gl::GLenum pname, gl::GLfloat param);
  void(ZAX_APIENTRY* glTexEnvi)(gl::GLenum target, gl::GLenum pname, gl::GLint param);
  void(ZAX_APIENTRY* glDrawElements)(gl::GLenum mode, gl::GLsizei count, gl::GLenum type,
                                     const void* indices);

  // Not intercepted: called straight.
  void(ZAX_APIENTRY* glLoadMatrixf)(const gl::GLfloat* m);
  void(ZAX_APIENTRY* glGetFloatv)(gl::GLenum pname, gl::GLfloat* out);
  void(ZAX_APIENTRY* glScaled)(gl::GLdouble x, gl::GLdouble y, gl::GLdouble z);
  void(ZAX_APIENTRY* glLightf)(gl::GLenum light, gl::GLenum pname, gl::GLfloat v);
  void(ZAX_APIENTRY* glViewport)(gl::GLint x, gl::GLint y, gl::GLsizei w, gl::GLsizei h);
  void(ZAX_APIENTRY* glPushAttrib)(gl::GLbitfield mask);
  void(ZAX_APIENTRY* glPopAttrib)();
  void(ZAX_APIENTRY* glDepthFunc)(gl::GLenum func);
  void(ZAX_APIENTRY* glListBase)(gl::GLuint base);
  void(ZAX_APIENTRY* glEnd)();
  void(ZAX_APIENTRY* glVertex2f)(gl::GLfloat x, gl::GLfloat y);
  void(ZAX_APIENTRY* glTexCoord2f)(gl::GLfloat s, gl::GLfloat t);
  void(ZAX_APIENTRY* glTexParameteri)(gl::GLenum target, gl::GLenum pname, gl::GLint param);
  void(ZAX_APIENTRY* glTexSubImage2D)(gl::GLenum target, gl::GLint level, gl::GLint x, gl::GLint y,
                                      gl::GLsizei w, gl::GLsizei h, gl::GLenum format, gl::GLenum type,
                                      const void* pixels);

  // Buffer objects (OpenGL 1.5): loaded at run time by the module's extension loader, so null
  // until then (and for good where the driver lacks them); natively the system's functions.
  void(ZAX_APIENTRY* glGenBuffers)(gl::GLsizei n, gl::GLuint* buffers);
  void(ZAX_APIENTRY* glBindBuffer)(gl::GLenum target, gl::GLuint buffer);
  void(ZAX_APIENTRY* glBufferData)(gl::GLenum target, intptr_t size, const void* data, gl::GLenum usage);
  void*(ZAX_APIENTRY* glMapBuffer)(gl::GLenum target, gl::GLenum access);
  gl::GLboolean(ZAX_APIENTRY* glUnmapBuffer)(gl::GLenum target);
  void(ZAX_APIENTRY* glDeleteBuffers)(gl::GLsizei n, const gl::GLuint* buffers);
};

// True when every buffer-object entry point of the table is present.
bool hasBufferObjects(const RealPointers& t);

namespace detail {
extern FirstUse<RealPointers> g_real;
RealPointers& makeReal();
}  // namespace detail
// The process-wide table, filled with the system's functions at its first use.
inline RealPointers& real() { return detail::g_real.get(detail::makeReal); }
// A table of the system's OpenGL functions (WGL and GDI ones too on Windows), as real() starts.
RealPointers systemGl();

// Held while a library of the module's own (the rendering engine) draws on the frame's thread:
// an interception that acts on the host's drawing passes those calls straight on.
class OwnDrawing {
 public:
  OwnDrawing();
  ~OwnDrawing();
  OwnDrawing(const OwnDrawing&) = delete;
  OwnDrawing& operator=(const OwnDrawing&) = delete;
};
bool ownDrawing();

}  // namespace platform
