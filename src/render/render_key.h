#pragma once
// The key of a draw (the "magic"): which texture units are on, how their coordinates are made and
// whether they are modulated, computed from the mirrored state; and the program each key selects.
#include <cstdint>

#include "render/render_state.h"

namespace render {

enum class Program : int {
  OneShader, Unknown, Plain, Tex, Tex2, _Tex, TexTex, Tex_Tex, LL, _LL, TexLL,
  BallDirt, BallRefDirt, BallClean, BallRefClean, TN, TN_noh, TNSH, TNSH_noh, Grey, Normals,
  Count
};
constexpr int kProgramCount = static_cast<int>(Program::Count);

struct ProgramShaders {
  const char* name;
  const char* vertex;
  const char* geometry;  // null: none
  const char* fragment;
};
const ProgramShaders& programShaders(Program p);

// Coordinate source of unit u (0..5): 0 own coordinates, 1 sphere map, 3 reflection vector.
int texCoordMode(const MirrorState& m, int unit);
// The key from the mirrored texture state; bit 30 added for a ball.
uint32_t drawKey(const MirrorState& m, bool ball);

constexpr uint32_t kNormalMapKey = 0x7FFFFFFF;
constexpr uint32_t kBallRoomOnlyKey = 0x41000001;

struct ProgramChoice {
  Program program = Program::Unknown;
  int mode = -1;        // OneShader mode 0..5, -1 for the programs without one
  bool known = false;   // false: the key is in no row
};
// The row of the key table (0x41000001 and 0x7FFFFFFF are decided by the caller).
ProgramChoice programForKey(uint32_t key, bool useOneShader);

// Everything a shader draw needs decided before it touches OpenGL: the key (with the material
// refinement), the program and its OneShader mode, and the textures it binds to units 0..2.
struct DrawChoice {
  uint32_t key = 0;
  Program program = Program::Unknown;
  int mode = -1;
  bool known = true;               // false: "unknow shader"
  bool bind[3] = {};
  bool enable[3] = {};
  uint32_t texture[3] = {};
};
struct BallTextures {
  bool captured = false;
  uint32_t room = 0, dirt = 0;
};
DrawChoice chooseDraw(const MirrorState& m, const TextureCatalogue& catalogue, bool ball,
                      bool useOneShader, const BallTextures& balls, int drawMode);

// The `uni` row of a OneShader mode.
void oneShaderRow(int mode, float out[4]);

}  // namespace render
