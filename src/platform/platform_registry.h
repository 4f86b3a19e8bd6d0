#pragma once
// Read-only access to the current user's registry values. The Win32 build reads HKEY_CURRENT_USER;
// the native build reads an in-memory store that tests fill.
#include <cstddef>
#include <cstdint>

namespace platform {

// Reads each named value of HKEY_CURRENT_USER\subKey into a 4-byte buffer that starts as zero:
// a stored value of up to 4 bytes fills the start of the buffer, whatever its registry type.
// found[i] tells whether the query of names[i] succeeded; values[i] is untouched otherwise.
// Returns false (and touches nothing) when the key cannot be opened for reading.
bool readUserRegistryValues(const char* subKey, const char* const* names, size_t count,
                            uint32_t* values, bool* found);

// Native stand-ins for tests (no effect in the Win32 build).
void nativeRegistryClear();
void nativeRegistrySetKey(const char* subKey);  // the key exists, possibly without values
void nativeRegistrySetValue(const char* subKey, const char* name, const void* data, size_t size);

}  // namespace platform
