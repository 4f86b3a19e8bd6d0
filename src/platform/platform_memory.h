#pragma once
// Reading memory the module does not own (a caller's buffer whose extent it can only guess)
// without ever faulting inside the host.
#include <cstddef>

namespace platform {

// Copies n bytes from src to dst when all of them are readable; false (dst untouched) otherwise.
bool copyIfReadable(void* dst, const void* src, size_t n);

}  // namespace platform
