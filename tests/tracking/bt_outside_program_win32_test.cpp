// An outside program that uses ZAX.dll as a head tracker, the way third-party programs do:
// through the Microsoft-decorated BT members (found with GetProcAddress, as a program built with
// Microsoft's compiler links them) and through the GNU names with the SDK header and an import
// library (as a mingw program links them). Exits non-zero on the first mismatch.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "zax_tracker.h"

namespace {

int g_failures = 0;
void check(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  if (!ok) ++g_failures;
}

}  // namespace

int main() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  HMODULE zax = LoadLibraryA("ZAX.dll");
  check(zax != nullptr, "ZAX.dll loads");
  if (!zax) return 1;

  using ListFn = const char*(__cdecl*)();
  using SetFn = bool(__cdecl*)(int);
  using DataFn = ZAX_Info*(__cdecl*)();
  using KillFn = void(__cdecl*)();
  using AssignFn = void*(__thiscall*)(void* self, const void* other);
  auto list = reinterpret_cast<ListFn>(GetProcAddress(zax, "?GetTrackersList@BT@@SAPBDXZ"));
  auto set = reinterpret_cast<SetFn>(GetProcAddress(zax, "?SetTracker@BT@@SA_NH@Z"));
  auto data = reinterpret_cast<DataFn>(GetProcAddress(zax, "?GetData@BT@@SAPAUZAX_Info@@XZ"));
  auto kill = reinterpret_cast<KillFn>(GetProcAddress(zax, "?Kill@BT@@SAXXZ"));
  auto assign = reinterpret_cast<AssignFn>(GetProcAddress(zax, "??4BT@@QAEAAV0@ABV0@@Z"));
  check(list && set && data && kill && assign, "the Microsoft-decorated members are exported");
  if (!(list && set && data && kill && assign)) return 1;

  const char expected[] = "WiiMote Cam\0\x01\x80\0\0ZovevUvu\0\x02\x80\0\0\0\0";
  const char* l = list();
  check(l && std::memcmp(l, expected, sizeof expected - 1) == 0, "tracker list without plug-ins");

  check(set(0x8002), "SetTracker selects ZovevUvu");
  ZAX_Info* a = data();
  check(a && a->frame == 1, "first GetData is frame 1");
  ZAX_Info* b = data();
  check(b == a && b->frame == 2, "second GetData is frame 2 in the same record");
  check(a->screenHeightMm > 0 && a->screenWidthMm > a->screenHeightMm, "screen size from the TV size");
  check(a->eyeAxisX == 1.0 && a->eyeAxisY == 0.0, "unit eye axis");
  check(!set(4711), "SetTracker with an unregistered identifier fails");

  char self[4] = {}, other[4] = {};
  check(assign(self, other) == self, "assignment returns the object");

  // The GNU names through the import library.
  ZAX_Info* c = BT::GetData();
  check(c == a && c->frame == 3, "GetData through the import library is frame 3");
  check(ZAX_push_raw_XYZ(99, 1, 2, 3) == -1, "a push without a tracker plug-in returns -1");
  double cam[3] = {};
  check(ZAX_GetStaticCam(cam) == cam, "ZAX_GetStaticCam returns its argument");

  // The calibration exports, plain cdecl names (a plug-in finds them with GetProcAddress).
  using CalibrateFn = int(__cdecl*)(const double*, const double*, int, int, int);
  using CamsParamsFn = const double*(__cdecl*)(const double*, const double*, const double*, const double*);
  auto calibrate = reinterpret_cast<CalibrateFn>(GetProcAddress(zax, "ZAX_calibrate"));
  auto calibrateCams = reinterpret_cast<CalibrateFn>(GetProcAddress(zax, "ZAX_calibrateCams"));
  auto camsParams = reinterpret_cast<CamsParamsFn>(GetProcAddress(zax, "ZAX_set_CamsParams"));
  check(calibrate && calibrateCams && camsParams, "the calibration exports are exported");
  if (calibrate && calibrateCams && camsParams) {
    const double pts[8] = {};
    check(calibrate(pts, pts, 65536, 65537, 1) == 0, "ZAX_calibrate refuses a grid whose size wraps");
    check(calibrate(pts, pts, 2, 2, 1) == 0, "ZAX_calibrate refuses one degenerate frame");
    check(calibrateCams(nullptr, nullptr, 0, 0, 7) == 7, "ZAX_calibrateCams returns frames");
    calibrateCams(nullptr, nullptr, 0, 0, 0);
    check(camsParams(nullptr, nullptr, nullptr, pts) == pts, "ZAX_set_CamsParams returns its last argument");
    camsParams(nullptr, nullptr, nullptr, nullptr);
  }

  kill();
  FreeLibrary(zax);
  return g_failures == 0 ? 0 : 1;
}
