#pragma once

namespace host {

// The module handle received at load (an HMODULE), for resource access and initialisation.
void* moduleHandle();
void setModuleHandle(void* module);

}  // namespace host
