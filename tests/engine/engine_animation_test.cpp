// The test model's skeleton posed at known times, through the bone block as the shaders read it.
#include <cmath>
#include <cstring>

#include "engine_fixture.h"

namespace {

using enginetest::EngineGl;
using enginetest::loadArchive;

constexpr float kS = 0.70710678f;

glm::mat4 boneAt(ReZAX::IUniformBlock* whole, int bone) {
  char name[32];
  std::snprintf(name, sizeof name, "BONES[%d]", bone);
  glm::mat4 m;
  std::memcpy(&m[0][0], whole->GetUniformMemoryAdress(name), sizeof m);
  return m;
}

class EngineAnimation : public EngineGl {
 protected:
  void SetUp() override {
    EngineGl::SetUp();
    ASSERT_EQ(loadArchive(makemodel::skinnedModelZip("Post")), 1);
    model_ = ReZAX::RE::GetModel(0);
    whole_ = ReZAX::ShaderManager::GetUBO_Bones(0);
    ASSERT_NE(whole_, nullptr);
  }
  ReZAX::Model* model_ = nullptr;
  ReZAX::IUniformBlock* whole_ = nullptr;
};

TEST_F(EngineAnimation, BonesMoveTheColumnAsTheKeysSay) {
  // Points of the column on their bones (0: lower box, 1: upper box) and where they are.
  const struct {
    int animation;
    double time;
    int bone;
    glm::vec3 point, expected;
  } cases[] = {
      {0, 0.0, 1, {0, 2, 0}, {0, 2, 0}},
      {0, 0.25, 1, {0, 2, 0}, {-std::sin(0.3926991f), 1 + std::cos(0.3926991f), 0}},  // slerp between keys
      {0, 0.5, 1, {0, 2, 0}, {-kS, 1 + kS, 0}},
      {0, 1.0, 1, {0, 2, 0}, {-1, 1, 0}},
      {0, 7.0, 1, {0, 2, 0}, {-1, 1, 0}},  // past the end: the final pose
      {0, -1.0, 1, {0, 2, 0}, {0, 2, 0}},
      {0, 0.5, 0, {0.25f, 0.5f, 0}, {0.25f, 0.5f, 0}},  // the lower bone does not bend
      {1, 1.0, 0, {0, 0.5f, 0}, {0, 1.0f, 0}},
      {1, 1.0, 1, {0, 2, 0}, {0, 2.5f, 0}},  // the upper bone rides on the lower
  };
  for (const auto& c : cases) {
    model_->animations[static_cast<size_t>(c.animation)]->UpdateUBO(c.time, glm::mat4(1.0f), whole_);
    const glm::vec4 p = boneAt(whole_, c.bone) * glm::vec4(c.point, 1.0f);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(p[i], c.expected[i], 1e-4) << "animation " << c.animation << " at " << c.time << ", axis " << i;
  }
}

TEST_F(EngineAnimation, EachInstanceWritesFromItsFirstBoneAndNeverPastTheBlock) {
  const glm::mat4 moved = glm::mat4(2.0f);
  model_->animations[0]->UpdateUBO(1.0, moved, ReZAX::ShaderManager::GetUBO_Bones(10));
  const glm::vec4 p = boneAt(whole_, 11) * glm::vec4(0, 2, 0, 1);
  EXPECT_NEAR(p.x, -2.0f, 1e-4);  // the matrix multiplies the pose
  EXPECT_NEAR(p.y, 2.0f, 1e-4);
  EXPECT_EQ(boneAt(whole_, 12), glm::mat4(1.0f));  // the next instance's bones are untouched

  // An instance at the last bone: its first bone is written, the second has no room.
  const glm::mat4 before = boneAt(whole_, 0);
  model_->animations[1]->UpdateUBO(1.0, glm::mat4(1.0f), ReZAX::ShaderManager::GetUBO_Bones(511));
  EXPECT_NEAR((boneAt(whole_, 511) * glm::vec4(0, 0, 0, 1)).y, 0.5f, 1e-4);
  EXPECT_EQ(boneAt(whole_, 0), before);
  EXPECT_EQ(ReZAX::ShaderManager::GetUBO_Bones(512), nullptr);
  EXPECT_EQ(ReZAX::ShaderManager::GetUBO_Bones(-1), nullptr);
}

TEST_F(EngineAnimation, SplitKeepsTheFramesBetweenItsEnds) {
  const ReZAX::Animation* bend = model_->animations[0];
  // Frames are the key times 0, 0.5 and 1 s.
  const struct {
    int first, last;
    double duration, startsAt;
  } cases[] = {{2, 3, 0.5, 0.5}, {1, 2, 0.5, 0.0}, {0, 99, 1.0, 0.0}, {-5, 1, 0.0, 0.0}, {3, 1, 0.0, 1.0}};
  for (const auto& c : cases) {
    ReZAX::Animation* part = bend->Split(c.first, c.last);
    ASSERT_NE(part, nullptr) << c.first << ".." << c.last;
    EXPECT_NEAR(part->GetDuration(), c.duration, 1e-9) << c.first << ".." << c.last;
    EXPECT_EQ(part->GetBonesCount(), 2);
    // Its start is the source's pose at the first frame, its end the source's at the last.
    for (double t : {0.0, c.duration}) {
      part->UpdateUBO(t, glm::mat4(1.0f), whole_);
      const glm::mat4 got = boneAt(whole_, 1);
      bend->UpdateUBO(c.startsAt + t, glm::mat4(1.0f), whole_);
      const glm::mat4 want = boneAt(whole_, 1);
      for (int k = 0; k < 16; ++k)
        EXPECT_NEAR((&got[0][0])[k], (&want[0][0])[k], 1e-5) << c.first << ".." << c.last << " at " << t;
    }
  }
}

}  // namespace
