#include "host/host_gl.h"

namespace host {

RealPointers& real() {
  static RealPointers table{};
  return table;
}

}  // namespace host
