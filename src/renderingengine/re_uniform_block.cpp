/*
 * Mirrors the library's uniform blocks in CPU memory. Writes land by name in a byte vector, and
 * Upload copies the whole vector into a GL buffer attached to the block's binding point. Names map
 * to the std140 offsets that makeCommonBlock registers. The bone block has no names; BonesView
 * instead parses "BONES[k]", offsets k by its first bone and writes into the shared bone block.
 */
#include "renderingengine/re_uniform_block.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "renderingengine/re_gl.h"

namespace ReZAX {

void UniformBlock::Upload() {
  // The buffer is made on the first upload, so a block kept across releaseBuffer gets a fresh
  // buffer in the next context.
  if (buffer_ == 0) glGenBuffers(1, &buffer_);
  glBindBuffer(GL_UNIFORM_BUFFER, buffer_);
  // A new store each upload: the draws of the previous batch may still read the old one.
  glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(memory_.size()), memory_.data(), GL_STREAM_DRAW);
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
  glBindBufferBase(GL_UNIFORM_BUFFER, binding_, buffer_);
}

void UniformBlock::releaseBuffer() {
  if (buffer_ != 0) glDeleteBuffers(1, &buffer_);
  buffer_ = 0;
}

void* UniformBlock::GetUniformMemoryAdress(const char* name) {
  if (name == nullptr) return nullptr;
  auto it = names_.find(name);
  return it == names_.end() ? nullptr : memory_.data() + it->second;
}

bool UniformBlock::SetUniform(const char* name, const glm::mat4& value) {
  void* p = GetUniformMemoryAdress(name);
  // An unknown name writes nothing and returns false; the matrix is copied as glm stores it,
  // column by column, 64 bytes.
  if (p) std::memcpy(p, &value[0][0], sizeof value);
  return p != nullptr;
}

bool UniformBlock::SetUniform(const char* name, const glm::vec4& value) {
  void* p = GetUniformMemoryAdress(name);
  if (p) std::memcpy(p, &value[0], sizeof value);
  return p != nullptr;
}

void* BonesView::GetUniformMemoryAdress(const char* name) {
  // "BONES[k]", k counted from this view's first bone; nothing past the block.
  if (name == nullptr || std::strncmp(name, "BONES[", 6) != 0) return nullptr;
  char* end = nullptr;
  const long k = std::strtol(name + 6, &end, 10);
  // Rejects "BONES[]", trailing text such as "BONES[3]x" and negative indices. With first_ 100,
  // "BONES[5]" is bone 105, at byte 105 * 64 = 6720.
  if (end == name + 6 || std::strcmp(end, "]") != 0 || k < 0) return nullptr;
  const long bone = first_ + k;
  if (bone >= kMaxBones) return nullptr;
  return whole_->data() + bone * 64;
}

bool BonesView::SetUniform(const char* name, const glm::mat4& value) {
  void* p = GetUniformMemoryAdress(name);
  if (p) std::memcpy(p, &value[0][0], sizeof value);
  return p != nullptr;
}

// Bone slots hold only matrices, so a vector write is always refused.
bool BonesView::SetUniform(const char*, const glm::vec4&) { return false; }

std::unique_ptr<UniformBlock> makeCommonBlock() {
  using L = CommonLayout;
  auto b = std::make_unique<UniformBlock>(L::kSize, kCommonBinding);
  b->addName("V", L::V);
  b->addName("VP", L::VP);
  b->addName("ambientLight", L::ambientLight);
  b->addName("NumGlobalLights", L::NumGlobalLights);
  b->addName("qivToneMap", L::qivToneMap);
  b->addName("qivToneMap2", L::qivToneMap2);
  b->addName("qivPP", L::qivPP);
  char name[48];
  for (int i = 0; i < 8; ++i) {
    std::snprintf(name, sizeof name, "LIGHT[%d].PosAtt", i);
    // Each light takes 32 bytes, with its colour 16 bytes after its position: light 3's Col sits
    // at 208 + 96 + 16 = 320.
    b->addName(name, L::LIGHT + i * L::kLightStride);
    std::snprintf(name, sizeof name, "LIGHT[%d].Col", i);
    b->addName(name, L::LIGHT + i * L::kLightStride + 16);
  }
  static const struct {
    const char* member;
    size_t offset;
  } kSlot[] = {{"M", L::kSlotM},   {"Kd", L::kSlotKd}, {"Ka", L::kSlotKa},
               {"Ke", L::kSlotKe}, {"Shininess", L::kSlotShininess}, {"Ks", L::kSlotKs},
               {"Bones", L::kSlotBones}};
  for (int i = 0; i < kDrawSlots; ++i)
    for (const auto& m : kSlot) {
      std::snprintf(name, sizeof name, "MATERIAL[%d].%s", i, m.member);
      // A slot member sits at MATERIAL + i * 160 + its offset: MATERIAL[2].Kd is at 464 + 320 + 64
      // = 848.
      b->addName(name, L::MATERIAL + i * L::kSlotStride + m.offset);
    }
  // Neutral tone and post-processing values and a white ambient until the module writes its own.
  b->SetUniform("V", glm::mat4(1.0f));
  b->SetUniform("VP", glm::mat4(1.0f));
  b->SetUniform("ambientLight", glm::vec4(0.2f, 0.2f, 0.2f, 1.0f));
  b->SetUniform("qivToneMap", glm::vec4(1.0f, 16.0f, 1.0f, 1.0f));
  b->SetUniform("qivToneMap2", glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
  b->SetUniform("qivPP", glm::vec4(1.0f, 0.0f, 1.0f, 1.0f));
  return b;
}

std::unique_ptr<UniformBlock> makeBonesBlock() {
  auto b = std::make_unique<UniformBlock>(kBonesSize, kBonesBinding);
  glm::mat4 identity(1.0f);
  // Every bone starts as an identity matrix, so bones that no animation has written still hold a
  // valid matrix.
  for (int i = 0; i < kMaxBones; ++i) std::memcpy(b->data() + i * 64, &identity[0][0], 64);
  return b;
}

}  // namespace ReZAX
