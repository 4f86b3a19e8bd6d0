// Meshes in GPU buffers and their draws; the per-instance parameters.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "renderingengine/re_gl.h"
#include "renderingengine/re_model.h"
#include "renderingengine/re_state.h"

namespace ReZAX {
namespace {

// What the last Use left bound: a draw of the same mesh, program and textures binds nothing.
struct Bound {
  // Compared by address only, which is why the destructor clears the cache when that mesh goes.
  const MeshImpl* mesh = nullptr;
  unsigned program = 0;
  TexturesSet textures;
  // While false, every comparison in Use is skipped and all three bindings are made afresh.
  bool valid = false;
};
Bound g_bound;

}  // namespace

MeshImpl::MeshImpl(const std::vector<Vertex>& vertices, const std::vector<uint32_t>& indices,
                   const TexturesSet& textures, int material, bool skinned)
    : indexCount_(static_cast<unsigned>(indices.size())),
      vertexCount_(static_cast<unsigned>(vertices.size())),
      textures_(textures),
      material_(material),
      skinned_(skinned) {
  // The host's vertex array binding is saved so the constructor leaves it as it found it.
  GLint previousVao = 0;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousVao);
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &vbo_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
               GL_STATIC_DRAW);
  glGenBuffers(1, &ibo_);
  // The element buffer binding is recorded in vao_, so it stays bound; only GL_ARRAY_BUFFER is
  // unbound afterwards.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
               indices.data(), GL_STATIC_DRAW);
  // Attribute locations 0 to 4 follow this array's order; bone indices are fed as floats like the
  // rest.
  static const struct {
    GLint size;
    size_t offset;
  } kAttributes[] = {{3, offsetof(Vertex, pos)},
                     {3, offsetof(Vertex, normal)},
                     {2, offsetof(Vertex, uv)},
                     {4, offsetof(Vertex, bones)},
                     {4, offsetof(Vertex, weights)}};
  for (GLuint i = 0; i < 5; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, kAttributes[i].size, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(kAttributes[i].offset));
  }
  // The host's vertex array is restored first, so unbinding the array buffer cannot touch vao_,
  // whose attribute pointers already hold vbo_.
  glBindVertexArray(static_cast<GLuint>(previousVao));
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

MeshImpl::~MeshImpl() {
  // Without this, a later mesh allocated at the same address would match g_bound.mesh and draw
  // with a deleted vertex array.
  if (g_bound.mesh == this) g_bound = Bound{};
  glDeleteVertexArrays(1, &vao_);
  glDeleteBuffers(1, &vbo_);
  glDeleteBuffers(1, &ibo_);
}

void MeshImpl::Use(int slot) {
  const Program* program = programFor(skinned_);
  // Nothing is drawn, and the cache is left untouched, without a program, with a slot outside
  // 0..kDrawSlots-1 or with no indices.
  if (program == nullptr || slot < 0 || slot >= kDrawSlots || indexCount_ == 0) return;
  EngineState& s = state();
  if (!g_bound.valid || g_bound.program != program->id) {
    glUseProgram(program->id);
    g_bound.program = program->id;
  }
  if (!g_bound.valid || g_bound.textures != textures_) {
    // Binding from unit 3 down leaves unit 0 active when the loop ends.
    for (int unit = 3; unit >= 0; --unit) {
      glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
      glBindTexture(GL_TEXTURE_2D, textures_.tex[unit]);
    }
    g_bound.textures = textures_;
    // bindCount counts texture set and vertex array changes; program switches are not counted.
    ++s.bindCount;
  }
  if (!g_bound.valid || g_bound.mesh != this) {
    glBindVertexArray(vao_);
    g_bound.mesh = this;
    ++s.bindCount;
  }
  // Marked valid only after all three bindings match this draw.
  g_bound.valid = true;
  // The slot picks the MATERIAL[slot] entry that ParamsToDraw::UpdateUniform fills.
  glUniform1i(program->slotLocation, slot);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexCount_), GL_UNSIGNED_INT, nullptr);
}

// The host draws with client arrays on vertex array 0: after the library's draws it gets it back.
void MeshToDraw::ForceRestart() {
  if (g_bound.valid) {
    glBindVertexArray(0);
    glUseProgram(0);
  }
  g_bound = Bound{};
}

ModelImpl::~ModelImpl() = default;

void ModelImpl::ResizeAnimationsList(size_t length) {
  try {
    // vector::resize gives the strong guarantee, so a failed allocation is swallowed and leaves
    // the list as it was.
    animations.resize(length, nullptr);
  } catch (...) {
  }
}

ParamsToDraw::ParamsToDraw()
    : instance(1.0f),
      base(1.0f),
      kd(0.6f, 0.6f, 0.6f, 1.0f),
      ka(0.2f, 0.2f, 0.2f, 1.0f),
      ke(0.0f),
      shininess(16.0f, 4.0f, 1.0f, 0.0f),
      ks(1.0f, 1.0f, 1.0f, 0.02f),
      extra(0.0f),
      firstBone(0),
      visible(1) {}

void ParamsToDraw::Set(const glm::mat4& instanceMatrix) { instance = instanceMatrix; }

void ParamsToDraw::Set(const glm::vec4& kd_, const glm::vec4& ka_, const glm::vec4& ke_,
                       const glm::vec4& shininess_, const glm::vec4& ks_, const glm::vec4& extra_) {
  kd = kd_;
  ka = ka_;
  ke = ke_;
  shininess = shininess_;
  ks = ks_;
  extra = extra_;
}

void ParamsToDraw::SetUBO(const glm::mat4& baseMatrix, int bone) {
  base = baseMatrix;
  // Clamped into 0..kMaxBones-1: -3 gives 0 and kMaxBones+5 gives kMaxBones-1.
  firstBone = bone < 0 ? 0 : (bone >= kMaxBones ? kMaxBones - 1 : bone);
}

// Only the block settings travel; the instance matrix and colours stay this object's own.
void ParamsToDraw::CopyUBOSettings(const ParamsToDraw& from) {
  base = from.base;
  firstBone = from.firstBone;
}

void ParamsToDraw::UpdateUniform(const TexturesSet& textures, int slot, IUniformBlock* block) const {
  if (block == nullptr || slot < 0 || slot >= kDrawSlots) return;
  char name[32];
  // Slot 2 gives "MATERIAL[2].M"; 32 bytes hold any int slot.
  std::snprintf(name, sizeof name, "MATERIAL[%d].M", slot);
  auto* p = static_cast<uint8_t*>(block->GetUniformMemoryAdress(name));
  if (p == nullptr) return;
  // The slot's members follow M in the block's order: Kd, Ka, Ke, Shininess, Ks, Bones.
  const glm::mat4 m = instance * base;
  std::memcpy(p, &m[0][0], 64);
  const glm::vec4* colours[] = {&kd, &ka, &ke, &shininess, &ks};
  // The five vectors land at byte offsets 64, 80, 96, 112 and 128, after the 64-byte matrix.
  for (int i = 0; i < 5; ++i) std::memcpy(p + 64 + 16 * i, &(*colours[i])[0], 16);
  // The second integer is 1 only when texture unit 0 has a texture; the last two are padding to 16
  // bytes.
  const int32_t bones[4] = {firstBone, textures.tex[0] != 0 ? 1 : 0, 0, 0};
  std::memcpy(p + 144, bones, 16);
}

}  // namespace ReZAX
