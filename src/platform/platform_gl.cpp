/*
 * Builds the table of real OpenGL, WGL and GDI entry points from the functions the module links
 * against, and holds the process-wide copy that real() reaches through FirstUse. It also counts
 * the OwnDrawing guards alive, which ownDrawing reports.
 */
#include "platform/platform_gl.h"

#if defined(_WIN32)
#include <windows.h>
#include <GL/gl.h>
#else
// Asks the native headers to declare the buffer-object functions so their addresses can be taken
// directly below.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#endif

namespace platform {
namespace {

// The cast bridges the entry's declared type and the header's function type, which may differ in
// parameter types or calling convention.
template <typename P, typename F>
void set(P& entry, F function) {
  entry = reinterpret_cast<P>(function);
}

}  // namespace

RealPointers systemGl() {
  // Value-initialised, so every entry not set below stays null; on Windows that holds for the six
  // buffer-object entries.
  RealPointers t{};
  set(t.glMultMatrixf, &::glMultMatrixf);
  set(t.glTranslated, &::glTranslated);
  set(t.glTranslatef, &::glTranslatef);
  set(t.glScalef, &::glScalef);
  set(t.glLightfv, &::glLightfv);
  set(t.glOrtho, &::glOrtho);
  set(t.glClear, &::glClear);
  set(t.glGenTextures, &::glGenTextures);
  set(t.glDeleteTextures, &::glDeleteTextures);
  set(t.glTexImage2D, &::glTexImage2D);
  set(t.glFrustum, &::glFrustum);
  set(t.glCallLists, &::glCallLists);
  set(t.glCallList, &::glCallList);
  set(t.glMaterialf, &::glMaterialf);
  set(t.glMaterialfv, &::glMaterialfv);
  set(t.glGenLists, &::glGenLists);
  set(t.glNewList, &::glNewList);
  set(t.glVertexPointer, &::glVertexPointer);
  set(t.glTexCoordPointer, &::glTexCoordPointer);
  set(t.glNormalPointer, &::glNormalPointer);
  set(t.glDrawArrays, &::glDrawArrays);
  set(t.glEndList, &::glEndList);
  set(t.glColor4ub, &::glColor4ub);
  set(t.glColor4fv, &::glColor4fv);
  set(t.glColor4f, &::glColor4f);
  set(t.glColor3f, &::glColor3f);
  set(t.glEnable, &::glEnable);
  set(t.glDisable, &::glDisable);
  set(t.glRotatef, &::glRotatef);
  set(t.glMatrixMode, &::glMatrixMode);
  set(t.glPushMatrix, &::glPushMatrix);
  set(t.glPopMatrix, &::glPopMatrix);
  set(t.glLoadIdentity, &::glLoadIdentity);
  set(t.glBindTexture, &::glBindTexture);
  set(t.glClipPlane, &::glClipPlane);
  set(t.glNormal3f, &::glNormal3f);
  set(t.glNormal3fv, &::glNormal3fv);
  set(t.glBlendFunc, &::glBlendFunc);
  set(t.glBegin, &::glBegin);
  set(t.glAlphaFunc, &::glAlphaFunc);
  set(t.glStencilFunc, &::glStencilFunc);
  set(t.glStencilOp, &::glStencilOp);
  set(t.glColorMask, &::glColorMask);
  set(t.glTexGenf, &::glTexGenf);
  set(t.glTexEnvi, &::glTexEnvi);
  set(t.glDrawElements, &::glDrawElements);
  set(t.glLoadMatrixf, &::glLoadMatrixf);
  set(t.glGetFloatv, &::glGetFloatv);
  set(t.glScaled, &::glScaled);
  set(t.glLightf, &::glLightf);
  set(t.glViewport, &::glViewport);
  set(t.glPushAttrib, &::glPushAttrib);
  set(t.glPopAttrib, &::glPopAttrib);
  set(t.glDepthFunc, &::glDepthFunc);
  set(t.glListBase, &::glListBase);
  set(t.glEnd, &::glEnd);
  set(t.glVertex2f, &::glVertex2f);
  set(t.glTexCoord2f, &::glTexCoord2f);
  set(t.glTexParameteri, &::glTexParameteri);
  set(t.glTexSubImage2D, &::glTexSubImage2D);
#if !defined(_WIN32)
  set(t.glGenBuffers, &::glGenBuffers);
  set(t.glBindBuffer, &::glBindBuffer);
  set(t.glBufferData, &::glBufferData);
  set(t.glMapBuffer, &::glMapBuffer);
  set(t.glUnmapBuffer, &::glUnmapBuffer);
  set(t.glDeleteBuffers, &::glDeleteBuffers);
#endif
#if defined(_WIN32)
  set(t.wglCreateContext, &::wglCreateContext);
  set(t.wglDeleteContext, &::wglDeleteContext);
  set(t.wglMakeCurrent, &::wglMakeCurrent);
  set(t.SwapBuffers, &::SwapBuffers);
  set(t.wglGetProcAddress, &::wglGetProcAddress);
  set(t.ChoosePixelFormat, &::ChoosePixelFormat);
  set(t.SetPixelFormat, &::SetPixelFormat);
#endif
  return t;
}

bool hasBufferObjects(const RealPointers& t) {
  // All six must be present; a single null entry means the table has no buffer objects.
  return t.glGenBuffers && t.glBindBuffer && t.glBufferData && t.glMapBuffer && t.glUnmapBuffer &&
         t.glDeleteBuffers;
}

namespace {
// Counts nested OwnDrawing guards: each constructor adds one and each destructor removes one, so
// ownDrawing stays true until every guard is gone.
int g_ownDrawing = 0;
}  // namespace
OwnDrawing::OwnDrawing() { ++g_ownDrawing; }
OwnDrawing::~OwnDrawing() { --g_ownDrawing; }
bool ownDrawing() { return g_ownDrawing > 0; }

namespace detail {
// ZAX_HOT places it among the variables the per-call hooks read; its atomic pointer is
// constant-initialised, so real() works even before static constructors run.
ZAX_HOT FirstUse<RealPointers> g_real;

RealPointers& makeReal() {
  // A function-local static built once from systemGl; FirstUse then keeps its address for later
  // reads.
  static RealPointers table = systemGl();
  return table;
}
}  // namespace detail

}  // namespace platform
