#pragma once
// An input report of the Wiimote tests: 22 bytes, starting with the given ones.
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace zaxtest {

inline std::vector<uint8_t> report(std::initializer_list<int> bytes) {
  std::vector<uint8_t> r(22, 0);
  size_t i = 0;
  for (int b : bytes) r[i++] = static_cast<uint8_t>(b);
  return r;
}

}  // namespace zaxtest
