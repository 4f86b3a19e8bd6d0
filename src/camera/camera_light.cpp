#include "camera/camera_frame.h"

#include "camera/camera_frame_internal.h"
#include "camera/camera_geometry.h"
#include "camera/camera_renderer_entries.h"
#include "camera/camera_tracker.h"
#include "settings/settings_host.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"

// Light 0: the host's main light replaced or followed, and the attenuation of all eight lights.
namespace camera {

void attenuationPair(double constant, double linear, double quadratic, float out[2]) {
  const double inverse = constant > 0.0001 ? 1.0 / constant : 10000.0;
  out[0] = static_cast<float>(inverse);
  out[1] = static_cast<float>((linear * 0.001 * 0.01 + quadratic * 0.00001) * inverse);
}

void HookLightfv(uint32_t light, uint32_t pname, const float* q) {
  const RendererEntries& s = rendererEntries();
  FrameCamera& g_fc = frameCamera();
  // Another window's lights (the backbox's) are its own: they take no part in the main window's
  // frame, its forced projection or its light settings.
  if (!inMainWindow()) {
    gl().glLightfv(light, pname, q);
    return;
  }
  if (light != gl::kLight0 || pname != gl::kPosition || !q) {
    call(s.lightChanged, light, pname, q);
    gl().glLightfv(light, pname, q);
    return;
  }
  settings::ProfileRecord& pr = settings::liveProfile();
  const settings::GlobalBlock& g = settings::globalBlock();

  // Forced arcade camera, built here when the host's arcade view did not build it.
  if (g.forceArcadeMode && (g_fc.cameraFrame != g_fc.frameNumber || g_fc.hostOwnCamera)) {
    if (g_fc.forcedProjectionFrame != g_fc.frameNumber) {
      g_fc.forcedProjectionFrame = g_fc.frameNumber;
      const settings::HostSettings& hs = settings::hostSettings();
      gl().glMatrixMode(gl::kProjection);
      gl().glLoadIdentity();
      HookOrtho(0, hs.Width, 0, hs.Height, 1, 10000);
      if (g_fc.eyeViewport[0] != -1)
        gl().glViewport(g_fc.eyeViewport[0], g_fc.eyeViewport[1], g_fc.eyeViewport[2],
                        g_fc.eyeViewport[3]);
      gl().glMatrixMode(gl::kModelview);
      setTrackedMatrixMode(gl::kModelview);
    }
    BuildCamera();
  }

  // Take over the host's first light position as the light setting.
  const bool fromFile = settings::tableProfileFromFile();
  if (g_fc.lightCapturePending && !fromFile && settings::hostSettings().ArcadeMode != 0) {
    g_fc.lightCapturePending = 0;
    pr.lightPos[0] = q[0];
    pr.lightPos[1] = (q[2] < 0 && q[1] < 10) ? 1500.0 : q[1];
    pr.lightPos[2] = q[2];
  }

  double head[3];
  RequestHeadPosition(head);
  float P[4] = {static_cast<float>(pr.lightPos[0]), static_cast<float>(pr.lightPos[1]),
                static_cast<float>(pr.lightPos[2]), q[3]};
  if (pr.lockLightPosition) {
    P[0] = static_cast<float>(head[0]);
    P[1] = static_cast<float>(head[1]);
    P[2] = static_cast<float>(head[2]);
  }
  call(s.lightChanged, light, pname, static_cast<const float*>(P));
  double size = pr.lightSize;
  if (pr.lightSystem == 1 && !g_fc.hostOwnCamera) {
    P[0] = static_cast<float>(pr.lightPos[0] + head[0]);
    P[1] = static_cast<float>(head[1]);
    P[2] = static_cast<float>(pr.lightPos[2] + head[2]);
    if (head[2] > 0) size = head[1] / 500.0 * size;
  }

  float V[16];
  gl().glGetFloatv(gl::kModelviewMatrix, V);

  // The host's own camera: capture it once per frame, as if the host had multiplied its view.
  if (g_fc.hostOwnCamera && g_fc.hostCameraFrame != g_fc.frameNumber) {
    g_fc.hostCameraFrame = g_fc.frameNumber;
    modelviewTracker().TrackerResetToBase();
    call(s.ballMultMatrix, static_cast<const float*>(V));
    if (trackingModelview()) modelviewTracker().TrackerMultiply(V);
    identity(g_fc.savedViewMatrix);
    for (int i = 0; i < 3; ++i) g_fc.hostCameraPosition[i] = -g_fc.hostTranslation[i];
  }

  if (!g_fc.hostOwnCamera && (pr.lightSystem == 0 || pr.lightSystem == 1) && V[15] != 0) {
    P[3] = static_cast<float>((size - (V[3] * P[0] + V[7] * P[1] + V[11] * P[2])) / V[15]);
  } else {
    P[3] = static_cast<float>(pr.lightSize);
  }

  gl().glLightfv(gl::kLight0, gl::kPosition, P);
  call(s.lightChanged, gl::kLight0, gl::kPosition, static_cast<const float*>(P));
  const float amb = static_cast<float>(pr.lightAmbient), spe = static_cast<float>(pr.lightSpecular),
              dif = static_cast<float>(pr.lightDiffuse);
  const float ambient[4] = {amb, amb, amb, amb}, specular[4] = {spe, spe, spe, spe},
              diffuse[4] = {dif, dif, dif, dif};
  gl().glLightfv(gl::kLight0, gl::kAmbient, ambient);
  call(s.lightChanged, gl::kLight0, gl::kAmbient, ambient);
  gl().glLightfv(gl::kLight0, gl::kSpecular, specular);
  call(s.lightChanged, gl::kLight0, gl::kSpecular, specular);
  gl().glLightfv(gl::kLight0, gl::kDiffuse, diffuse);
  call(s.lightChanged, gl::kLight0, gl::kDiffuse, diffuse);

  for (int i = 0; i < 8; ++i) {
    const double* att = i == 0 ? pr.mainLightAtten : pr.tableLightsAtten;
    const uint32_t li = gl::kLight0 + static_cast<uint32_t>(i);
    gl().glLightf(li, gl::kConstantAttenuation, static_cast<float>(att[0]));
    gl().glLightf(li, gl::kLinearAttenuation, static_cast<float>(att[1] * 0.001));
    gl().glLightf(li, gl::kQuadraticAttenuation, static_cast<float>(att[2] * 0.00001));
    attenuationPair(att[0], att[1], att[2], g_fc.lightAttenuation[i]);
    // The renderer takes the triple as it was passed, with the quadratic term's name.
    const float triple[3] = {static_cast<float>(att[0]), static_cast<float>(att[1] * 0.001),
                             static_cast<float>(att[2] * 0.00001)};
    call(s.lightChanged, li, gl::kQuadraticAttenuation, static_cast<const float*>(triple));
  }
  call(s.refreshToneMap);
}

}  // namespace camera
