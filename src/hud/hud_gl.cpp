#include "hud/hud_gl.h"

#if defined(_WIN32)
// The OpenGL header only needs these two to stay clear of <windows.h>.
#ifndef WINGDIAPI
#define WINGDIAPI __declspec(dllimport)
#endif
#ifndef APIENTRY
#define APIENTRY __stdcall
#endif
#endif
#include <GL/gl.h>

namespace hud {

HudGl plainHudGl() {
  HudGl t{};
  t.CallLists = reinterpret_cast<decltype(t.CallLists)>(&glCallLists);
  t.Translatef = &glTranslatef;
  t.Scalef = &glScalef;
  t.MatrixMode = &glMatrixMode;
  t.PushMatrix = &glPushMatrix;
  t.PopMatrix = &glPopMatrix;
  t.LoadIdentity = &glLoadIdentity;
  t.MultMatrixf = &glMultMatrixf;
  t.Ortho = &glOrtho;
  t.BindTexture = &glBindTexture;
  t.Enable = &glEnable;
  t.Disable = &glDisable;
  t.Color4ub = &glColor4ub;
  t.Color4fv = &glColor4fv;
  t.BlendFunc = &glBlendFunc;
  t.AlphaFunc = &glAlphaFunc;
  t.Begin = &glBegin;
  t.Clear = &glClear;
  t.PushAttrib = &glPushAttrib;
  t.PopAttrib = &glPopAttrib;
  t.DepthFunc = &glDepthFunc;
  t.ListBase = &glListBase;
  t.GetFloatv = &glGetFloatv;
  t.LoadMatrixf = &glLoadMatrixf;
  t.End = &glEnd;
  t.Vertex2f = &glVertex2f;
  return t;
}

HudGl& hudGl() {
  static HudGl table = plainHudGl();
  return table;
}

}  // namespace hud
