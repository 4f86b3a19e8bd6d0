// ZAXLauncher: starts the simulator with the module loaded before any of the simulator's own code
// runs. The host process is created suspended, the module's path is written into it and a remote
// thread runs LoadLibraryA on it; once the module is in, the host's main thread is resumed and the
// launcher waits for it and returns its exit code.
//
//   ZAXLauncher.exe [--dll PATH] <host.exe> [host arguments...]
//
// Without --dll the module is ZAX.dll in the launcher's own folder.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "launcher_cmdline.h"

namespace {

// Exit codes of the launcher itself; otherwise it returns the host's exit code.
enum : int {
  kExitUsage = 120,
  kExitHostMissing = 121,
  kExitModuleMissing = 122,
  kExitStartFailed = 123,
  kExitInjectFailed = 124,
};

int complain(int code, const char* fmt, const std::string& a, unsigned long b = 0) {
  std::fprintf(stderr, "ZAXLauncher: ");
  std::fprintf(stderr, fmt, a.c_str(), b);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  return code;
}

std::string fullPath(const std::string& path) {
  char buf[MAX_PATH * 2];
  DWORD n = GetFullPathNameA(path.c_str(), sizeof buf, buf, nullptr);
  return (n == 0 || n >= sizeof buf) ? path : std::string(buf, n);
}

bool isFile(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ownFolder() {
  char buf[MAX_PATH * 2];
  DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  std::string p(buf, n < sizeof buf ? n : 0);
  size_t slash = p.find_last_of("\\/");
  return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

// Loads the module into the suspended process. Returns an empty string on success, else the reason.
std::string injectModule(HANDLE process, const std::string& modulePath) {
  FARPROC loadLibrary = GetProcAddress(GetModuleHandleA("kernel32.dll"), "LoadLibraryA");
  if (!loadLibrary) return "LoadLibraryA not found in kernel32";
  SIZE_T size = modulePath.size() + 1;
  void* remote = VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (!remote) return "VirtualAllocEx failed (error " + std::to_string(GetLastError()) + ")";
  std::string why;
  SIZE_T written = 0;
  if (!WriteProcessMemory(process, remote, modulePath.c_str(), size, &written) || written != size) {
    why = "WriteProcessMemory failed (error " + std::to_string(GetLastError()) + ")";
  } else {
    HANDLE thread = CreateRemoteThread(process, nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(loadLibrary)),
                                       remote, 0, nullptr);
    if (!thread) {
      why = "CreateRemoteThread failed (error " + std::to_string(GetLastError()) + ")";
    } else {
      DWORD wait = WaitForSingleObject(thread, 60000);
      DWORD module = 0;
      if (wait != WAIT_OBJECT_0) {
        why = "the module did not finish loading within 60 s";
      } else if (!GetExitCodeThread(thread, &module)) {
        why = "cannot read the loader thread's result (error " + std::to_string(GetLastError()) + ")";
      } else if (module == 0) {
        why = "LoadLibraryA returned NULL in the host (the module or one of its imports failed to load)";
      }
      CloseHandle(thread);
    }
  }
  VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  return why;
}

void usage() {
  std::fputs("usage: ZAXLauncher.exe [--dll PATH] <host.exe> [host arguments...]\n"
             "  starts the host with the module (default: ZAX.dll beside the launcher) loaded\n"
             "  before the host's own code runs, and returns the host's exit code\n",
             stderr);
}

}  // namespace

int main(int argc, char** argv) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  std::string module;
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--dll") {
      if (i + 1 >= argc) {
        usage();
        return complain(kExitUsage, "%s", "--dll needs a path");
      }
      module = argv[++i];
    } else if (a == "--help" || a == "-h") {
      usage();
      return 0;
    } else if (a == "--") {
      ++i;
      break;
    } else {
      break;
    }
  }
  if (i >= argc) {
    usage();
    return complain(kExitUsage, "%s", "no host executable given");
  }
  std::string host = fullPath(argv[i]);
  std::vector<std::string> args = {host};
  for (int k = i + 1; k < argc; ++k) args.push_back(argv[k]);

  if (module.empty()) module = ownFolder() + "\\ZAX.dll";
  module = fullPath(module);
  if (!isFile(module)) return complain(kExitModuleMissing, "module not found: %s", module);
  if (!isFile(host)) return complain(kExitHostMissing, "host executable not found: %s", host);

  std::string line = launcher::buildCommandLine(args);
  std::vector<char> lineBuf(line.begin(), line.end());
  lineBuf.push_back('\0');
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(host.c_str(), lineBuf.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr, &si,
                      &pi))
    return complain(kExitStartFailed, "cannot start %s (error %lu)", host, GetLastError());

  std::string why = injectModule(pi.hProcess, module);
  if (!why.empty()) {
    TerminateProcess(pi.hProcess, kExitInjectFailed);
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return complain(kExitInjectFailed, "cannot load the module into the host: %s", why);
  }
  if (ResumeThread(pi.hThread) == DWORD(-1)) {
    DWORD e = GetLastError();
    TerminateProcess(pi.hProcess, kExitStartFailed);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return complain(kExitStartFailed, "cannot resume %s (error %lu)", host, e);
  }
  CloseHandle(pi.hThread);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  return int(code);
}
