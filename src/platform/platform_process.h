#pragma once
#include <string>

namespace platform {

// The command line of the process as one string (the host's switches are read from it).
std::string processCommandLine();

// The folder that holds the system's own library file, without a trailing separator.
// Empty when it cannot be found.
std::string moduleFolder();

// Stand-ins for the native build, where there is no host process: tests set the values the
// Win32 build would read from the process. Ignored in the Win32 build.
void setNativeCommandLine(const std::string& commandLine);
void setNativeModuleFolder(const std::string& folder);

}  // namespace platform
