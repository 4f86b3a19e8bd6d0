// Under Wine: the time BT::SetTracker takes to stop the OpenTrack UDP camera mode (ZAX_PluginStop:
// the receiving thread ends and the socket closes) while 1000 datagrams a second arrive, and the
// time its start takes, over 50 cycles, then the same with no datagrams (the thread then sits in
// its 20 ms wait). Prints the median and the largest of each, in ms.
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "opentrack_settings.h"
#include "zax_tracker.h"

namespace {

std::string winPath(std::string p) {
  for (char& c : p)
    if (c == '/') c = '\\';
  return p[0] == '\\' ? "Z:" + p : p;
}

double nowMs() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return 1000.0 * static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

}  // namespace

int main() {
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  const std::string dir = std::string(temp) + "zax-opentrack-stop-" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(dir.c_str(), nullptr);
  CreateDirectoryA((dir + "\\plugins").c_str(), nullptr);
  CopyFileA(winPath(ZAX_MODULE_DLL).c_str(), (dir + "\\ZAX.dll").c_str(), FALSE);
  CopyFileA(winPath(OPENTRACK_PLUGIN).c_str(), (dir + "\\plugins\\OpenTrackUDP.dll").c_str(), FALSE);
  const int port = 47000 + static_cast<int>(GetCurrentProcessId() % 1000);
  opentrack::Settings s;
  s.port = port;
  unsigned char bytes[opentrack::kSettingsFileSize];
  opentrack::writeSettingsFile(s, bytes);
  HANDLE f = CreateFileA((dir + "\\plugins\\OpenTrackUDP.cfg").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                         nullptr);
  DWORD written = 0;
  WriteFile(f, bytes, sizeof bytes, &written, nullptr);
  CloseHandle(f);

  HMODULE zax = LoadLibraryA((dir + "\\ZAX.dll").c_str());
  if (!zax) return 1;
  auto list = reinterpret_cast<const char* (*)()>(GetProcAddress(zax, "?GetTrackersList@BT@@SAPBDXZ"));
  auto set = reinterpret_cast<bool (*)(int)>(GetProcAddress(zax, "?SetTracker@BT@@SA_NH@Z"));
  auto kill = reinterpret_cast<void (*)()>(GetProcAddress(zax, "?Kill@BT@@SAXXZ"));
  if (!list || !set || !kill) return 1;
  list();

  std::atomic<bool> sending{true};
  std::thread sender([&] {
    SOCKET out = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<u_short>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const double v[6] = {1, 2, 3, 0, 0, 0};
    while (sending) {
      sendto(out, reinterpret_cast<const char*>(v), sizeof v, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
      Sleep(1);
    }
    closesocket(out);
  });

  auto cycles = [&](const char* what) {
    std::vector<double> stops, starts;
    for (int i = 0; i < 50; ++i) {
      double t = nowMs();
      set(0x100);
      starts.push_back(nowMs() - t);
      Sleep(100);
      t = nowMs();
      set(0x8002);
      stops.push_back(nowMs() - t);
      Sleep(20);
    }
    std::sort(stops.begin(), stops.end());
    std::sort(starts.begin(), starts.end());
    std::printf("%s: stop median %.2f ms, largest %.2f ms; start median %.2f ms, largest %.2f ms\n", what,
                stops[stops.size() / 2], stops.back(), starts[starts.size() / 2], starts.back());
  };
  cycles("receiving 1000/s");
  sending = false;
  sender.join();
  cycles("no datagrams");
  kill();
  WSACleanup();
  return 0;
}
