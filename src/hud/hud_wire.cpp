// Connects the overlay to the module: the end of frame calls it through the start-up sequence's
// table, its OpenGL calls go through the real pointers of the interception table (never through
// the hooks), and it reads the frame clock, the host's screen and the table's size from their
// owners.
#include "camera/camera_frame.h"
#include "camera/camera_geometry.h"
#include "host/host_gl.h"
#include "host/host_settings.h"
#include "host/host_subsystems.h"
#include "hud/hud_frame.h"
#include "hud/hud_gl.h"
#include "hud/menu_nav.h"
#include "hud/overlay.h"

namespace hud {

namespace {

template <class To, class From>
void useReal(To& entry, From real) {
  if (real) entry = reinterpret_cast<To>(real);
}

// The interception rewrites the real pointers when it attaches, so they are taken every frame.
void useRealPointers() {
  const host::RealPointers& r = host::real();
  HudGl& g = hudGl();
  useReal(g.CallLists, r.glCallLists);
  useReal(g.Translatef, r.glTranslatef);
  useReal(g.Scalef, r.glScalef);
  useReal(g.MatrixMode, r.glMatrixMode);
  useReal(g.PushMatrix, r.glPushMatrix);
  useReal(g.PopMatrix, r.glPopMatrix);
  useReal(g.LoadIdentity, r.glLoadIdentity);
  useReal(g.MultMatrixf, r.glMultMatrixf);
  useReal(g.Ortho, r.glOrtho);
  useReal(g.BindTexture, r.glBindTexture);
  useReal(g.Enable, r.glEnable);
  useReal(g.Disable, r.glDisable);
  useReal(g.Color4ub, r.glColor4ub);
  useReal(g.Color4fv, r.glColor4fv);
  useReal(g.BlendFunc, r.glBlendFunc);
  useReal(g.AlphaFunc, r.glAlphaFunc);
  useReal(g.Begin, r.glBegin);
  useReal(g.Clear, r.glClear);
  useReal(g.LoadMatrixf, r.glLoadMatrixf);
  useReal(g.GetFloatv, r.glGetFloatv);
}

void beginFrame() {
  useRealPointers();
  const host::HostSettings& hs = host::hostSettings();
  setHostScreen(hs.Width, hs.Height, hs.RotateDegrees);
  hudBeginFrame();
}

void queueText(const char* text, int x, int y, double size, bool shadow, int lifeMs) {
  if (!text) return;
  hudMessage(x, y, static_cast<float>(size), shadow, lifeMs > 0 ? static_cast<unsigned>(lifeMs) : 0u,
             "%s", text);
}

struct Registration {
  Registration() {
    host::Subsystems& s = host::subsystems();
    s.hudBeginFrame = beginFrame;
    s.drawOverlay = drawOverlay;
    s.hudEndFrame = hudEndFrame;
    s.hudMessage = queueText;
    s.clearMessages = clearMessages;
    FrameHooks& f = frameHooks();
    f.frameNumber = camera::frameNumber;
    f.stereoOutputOn = [] { return camera::frameCamera().stereo3DActive != 0; };
    OverlayHooks& o = overlayHooks();
    o.menuVisible = [] { return menuVisible; };
    o.menuDraw = menuDraw;
    o.overlayKind = menuOverlayKind;
    o.onCalibrationList = [] {
      return currentList && currentList == menuHomeLists().wiimoteCalibration;
    };
    o.onThreePointList = [] { return currentList && currentList == menuHomeLists().threePoints; };
    o.eyePosition = [](double out[3]) {
      camera::RequestHeadPosition(out);
      return true;
    };
    o.tableGeometry = [](TableGeometry& t) {
      const camera::TableDimensions& d = camera::tableDimensions();
      t.width = d.W0;
      t.length = d.L0;
      t.glassB = d.B;
      t.glassA = d.A;
      return true;
    };
  }
};
const Registration registration;

}  // namespace

}  // namespace hud
