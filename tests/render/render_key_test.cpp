// The key of a draw from the mirrored texture state, and the program and textures it chooses:
// the key table, the materials' refinements and the ball's room pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render/render_key.h"
#include "render/render_material_record.h"
#include "render/render_state.h"
#include "support/render_draw_fixture.h"

namespace {

using namespace render;

class DrawKey : public drawtest::Draw {};

// Each row lists the enabled units with their environment and coordinate generation, whether the
// draw is the ball's, the expected key, the program with Use OneShader off and on, and the mode
// reported when it is on; the ball rows and the unknown row expect mode -1.
TEST_F(DrawKey, KeysFromMirroredTextureStateChooseTheirPrograms) {
  struct Unit {
    int unit;
    uint32_t env, gen;
  };
  struct Case {
    std::vector<Unit> units;
    bool ball;
    uint32_t key;
    Program program;       // Use OneShader off
    Program withOneShader;
    int mode;
  };
  const uint32_t M = glc::kModulate, A = glc::kAdd, S = glc::kSphereMap, R = glc::kReflectionMap;
  const Case cases[] = {
      {{}, false, 0x00000000, Program::Plain, Program::OneShader, 0},
      {{{0, M, 0}}, false, 0x01000001, Program::Tex, Program::OneShader, 1},
      {{{0, M, S}}, false, 0x01000101, Program::Tex, Program::OneShader, 1},
      {{{0, M, R}}, false, 0x01000301, Program::Tex, Program::OneShader, 1},
      {{{1, A, 0}}, false, 0x00000002, Program::_Tex, Program::OneShader, 2},
      {{{0, M, 0}, {1, A, S}}, false, 0x01001003, Program::Tex_Tex, Program::OneShader, 3},
      {{{0, M, 0}, {1, M, 0}}, false, 0x03000003, Program::TexTex, Program::OneShader, 4},
      {{{1, M, S}}, false, 0x02001002, Program::Tex2, Program::OneShader, 5},
      {{{1, A, S}}, true, 0x40001002, Program::BallRefClean, Program::BallRefClean, -1},
      {{{0, M, 0}, {1, M, S}, {2, A, S}}, true, 0x43011007, Program::BallDirt, Program::BallDirt, -1},
      {{{2, M, 0}}, false, 0x04000004, Program::Unknown, Program::Unknown, -1},
  };
  // The mirror is reset for each row so that units enabled by an earlier row do not leak into the
  // next key.
  for (const Case& c : cases) {
    mirror() = MirrorState{};
    // Each unit gets texture name 10 plus its index, so no two units in a row share a name.
    for (const Unit& u : c.units) enableUnit(u.unit, 10 + u.unit, u.env, u.gen);
    const uint32_t key = drawKey(mirror(), c.ball);
    EXPECT_EQ(key, c.key) << std::hex << c.key;
    // The same key is looked up with Use OneShader off and on: the ball rows and the unknown row
    // expect the same program both ways, while the other rows expect OneShader when it is on.
    const ProgramChoice off = programForKey(key, false), on = programForKey(key, true);
    EXPECT_EQ(off.program, c.program) << std::hex << c.key;
    EXPECT_EQ(on.program, c.withOneShader) << std::hex << c.key;
    EXPECT_EQ(on.mode, c.mode) << std::hex << c.key;
    // The table expects known to be false only for the row whose program is Unknown, unit 2 alone.
    EXPECT_EQ(off.known, c.program != Program::Unknown) << std::hex << c.key;
  }
}

TEST_F(DrawKey, AUnitWhoseEnvironmentWasNeverSetModulatesAsOpenGLDoes) {
  // Only the active unit and the enable are recorded, with no environment call, yet the key must
  // equal the table's row for unit 0 with an explicit modulate.
  mirror().activeTexture = glc::kTexture0;
  recordEnable(glc::kTexture2D, true);
  EXPECT_EQ(drawKey(mirror(), false), 0x01000001u);
}

TEST_F(DrawKey, MaterialsRefineTheKey) {
  enableUnit(0, 5, glc::kModulate);
  // The comma expression first creates the catalogue entry for texture 5, the one bound on unit 0,
  // and then takes its material slot, whose fields the later choices read.
  Material* m = (textureCatalogue().entry(5, true), textureCatalogue().materialSlot(5));
  m->latlong = 1;
  DrawChoice c = chooseDraw(mirror(), textureCatalogue(), false, true, {}, 0);
  EXPECT_EQ(c.key, 0x01000201u);
  EXPECT_EQ(c.program, Program::LL);

  // Clearing latlong and adding normal, specular and height maps moves the choice to the
  // normal-map key, and the extra maps are bound on units 1 and 2.
  m->latlong = 0;
  m->normalMap = 6;
  m->specularMap = 7;
  m->heightMap_scale = 2;
  c = chooseDraw(mirror(), textureCatalogue(), false, true, {}, 0);
  EXPECT_EQ(c.key, kNormalMapKey);
  EXPECT_EQ(c.program, Program::TNSH);
  EXPECT_TRUE(c.bind[1] && c.texture[1] == 6 && c.bind[2] && c.texture[2] == 7);
  // With the specular map and height scale gone, only the normal map is left, which selects
  // TN_noh.
  m->specularMap = 0;
  m->heightMap_scale = 0;
  EXPECT_EQ(chooseDraw(mirror(), textureCatalogue(), false, true, {}, 0).program, Program::TN_noh);
  // The grey draw modes replace every program.
  EXPECT_EQ(chooseDraw(mirror(), textureCatalogue(), false, true, {}, 3).program, Program::Grey);
}

// The ball's room pass with its own, sphere-mapped or reflection-mapped coordinates (the host's
// pass on an unrotated screen has the sphere map: key 41000101, which no rule of the table named).
TEST_F(DrawKey, TheRoomOnlyBallPassUsesTheCapturedBallTextures) {
  // The room-only key must hold for each coordinate generation of unit 0; the mask clears the bits
  // that carry it, which the table rows show as 0x100 for the sphere map and 0x300 for the
  // reflection map.
  for (uint32_t gen : {0u, glc::kSphereMap, glc::kReflectionMap}) {
    SCOPED_TRACE(gen);
    mirror() = MirrorState{};
    enableUnit(0, 5, glc::kModulate, gen);
    const uint32_t key = drawKey(mirror(), true);
    EXPECT_EQ(key & ~0x300u, kBallRoomOnlyKey);
    // With no captured ball textures the pass falls back to Tex and still counts as known.
    const DrawChoice plain = chooseDraw(mirror(), textureCatalogue(), true, false, {}, 0);
    EXPECT_EQ(plain.program, Program::Tex);
    EXPECT_TRUE(plain.known);
    // Given true, 21 and 22, the pass becomes BallRefDirt, with 21 on unit 1 and 22 on unit 0.
    const DrawChoice c = chooseDraw(mirror(), textureCatalogue(), true, false, {true, 21, 22}, 0);
    EXPECT_EQ(c.program, Program::BallRefDirt);
    EXPECT_EQ(c.texture[1], 21u);
    EXPECT_EQ(c.texture[0], 22u);
  }
}

}  // namespace
