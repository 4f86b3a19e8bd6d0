#pragma once
// The library's two uniform blocks: the common block (views, lights, tone values and the
// per-instance slots) and the bone block. Both are laid out by std140 rules, which fix every
// offset; the shaders declare the same members in the same order.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "renderingengine/rezax.h"

namespace ReZAX {

// Binding points of the blocks.
inline constexpr unsigned kCommonBinding = 0;
inline constexpr unsigned kBonesBinding = 1;

// Offsets of the common block, in bytes.
struct CommonLayout {
  static constexpr size_t V = 0, VP = 64, ambientLight = 128, NumGlobalLights = 144,
                          qivToneMap = 160, qivToneMap2 = 176, qivPP = 192, LIGHT = 208;
  static constexpr size_t kLightStride = 32;  // PosAtt, Col
  static constexpr size_t MATERIAL = LIGHT + 8 * kLightStride;
  // M, Kd, Ka, Ke, Shininess, Ks, Bones (ivec4: first bone, skinned)
  static constexpr size_t kSlotM = 0, kSlotKd = 64, kSlotKa = 80, kSlotKe = 96, kSlotShininess = 112,
                          kSlotKs = 128, kSlotBones = 144, kSlotStride = 160;
  static constexpr size_t kSize = MATERIAL + kDrawSlots * kSlotStride;
};
inline constexpr size_t kBonesSize = kMaxBones * 64;

class UniformBlock final : public IUniformBlock {
 public:
  UniformBlock(size_t size, unsigned binding) : memory_(size, 0), binding_(binding) {}
  void Upload() override;
  void* GetUniformMemoryAdress(const char* name) override;
  bool SetUniform(const char* name, const glm::mat4& value) override;
  bool SetUniform(const char* name, const glm::vec4& value) override;
  size_t GetSize() const override { return memory_.size(); }

  void addName(const std::string& name, size_t offset) { names_[name] = offset; }
  uint8_t* data() { return memory_.data(); }
  // The GL buffer goes with the context; the memory stays.
  void releaseBuffer();

 private:
  std::vector<uint8_t> memory_;
  std::unordered_map<std::string, size_t> names_;
  unsigned binding_;
  unsigned buffer_ = 0;
};

// The bone block as seen from one instance's first bone.
class BonesView final : public IUniformBlock {
 public:
  BonesView(UniformBlock* whole, int first) : whole_(whole), first_(first) {}
  void Upload() override { whole_->Upload(); }
  void* GetUniformMemoryAdress(const char* name) override;
  bool SetUniform(const char* name, const glm::mat4& value) override;
  bool SetUniform(const char* name, const glm::vec4& value) override;
  size_t GetSize() const override { return whole_->GetSize(); }

 private:
  UniformBlock* whole_;
  int first_;
};

std::unique_ptr<UniformBlock> makeCommonBlock();
std::unique_ptr<UniformBlock> makeBonesBlock();

}  // namespace ReZAX
