#pragma once
// A recording stand-in for the real-pointer table: every call is logged, and the matrix calls are
// carried out on two small matrix stacks (double precision, written independently of the module's
// own helpers) so tests can read back what OpenGL would hold.
#include <array>
#include <string>
#include <vector>

namespace testgl {

using Mat = std::array<double, 16>;  // column-major

struct Call {
  std::string name;
  std::vector<double> args;
};

struct State {
  std::vector<Call> calls;
  unsigned mode = 0x1700;
  std::vector<Mat> modelview, projection;
  int swaps = 0;
  int makeCurrent = 0;
  void* lastMakeCurrentDc = nullptr;
  std::vector<std::string> callLists;  // texts given to glCallLists
};

State& state();
// Fills platform::real() with the recording functions and resets the state.
void install();
Mat identity();
Mat mul(const Mat& a, const Mat& b);
Mat& top();  // current matrix of the selected mode
// Names of the recorded calls, in order.
std::vector<std::string> names();
// The recorded calls with the given name.
std::vector<Call> callsNamed(const std::string& name);
// Maps a point through projection * modelview; returns window coordinates for a viewport of
// width x height at the origin (y up).
std::array<double, 2> project(const double p[3], double width, double height);

// The host's two windows, the main one and the backbox, recorded as its contexts, with `current`
// made current through the module's wglMakeCurrent.
void twoWindowsWithCurrent(int current);

}  // namespace testgl
