#include "engine/engine_models.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/platform_gl.h"
#include "renderingengine/rezax.h"
#include "settings/settings_store.h"

namespace engine {
namespace {

using namespace ReZAX;

struct State {
  bool (*ready)() = nullptr;
  IUniformBlock* common = nullptr;
  // Made at the start: its constructor is the library's, which a static object would call while
  // the module loads, with or without the library.
  std::unique_ptr<ParamsToDraw> defaults;
  std::vector<table::EngineModel> models;         // by the library's model index
  std::unordered_map<uint32_t, ParamsToDraw> params;  // by instance id
} g;

table::EngineModel describe(Model* m) {
  table::EngineModel e;
  if (!m) return e;
  for (int i = 0; i < 3; ++i) {
    e.min[i] = m->min[i];
    e.max[i] = m->max[i];
  }
  for (Animation* a : m->animations) e.durations.push_back(a ? a->GetDuration() : -1.0);
  e.firstAnimationBones = !m->animations.empty() && m->animations[0] ? m->animations[0]->GetBonesCount() : 0;
  return e;
}

void describeAll() {
  const int n = RE::GetNumOfModels();
  g.models.clear();
  for (int i = 0; i < n; ++i) g.models.push_back(describe(RE::GetModel(i)));
}

bool start() {
  if (g.ready && !g.ready()) return false;
  const std::string log = std::string(settings::moduleFolder()) + "\\renderingengine.log";
  Tools::dbg::CreateLog(log.c_str());
  if (!ShaderManager::AddShadersFromResources("ZAX")) return false;
  ShaderManager::AddShadersFromResources("DOTA2");
  g.common = ShaderManager::GetUBO_Common();
  if (!g.common) return false;
  g.defaults = std::make_unique<ParamsToDraw>();
  g.defaults->Set(glm::vec4(0.6f, 0.6f, 0.6f, 1), glm::vec4(0.2f, 0.2f, 0.2f, 1), glm::vec4(0), glm::vec4(16, 4, 1, 0),
                 glm::vec4(1, 1, 1, 0.02f), glm::vec4(0));
  g.params.clear();
  describeAll();
  return true;
}

int32_t loadArchive(const uint8_t* zip, size_t size) {
  const ZipHandler io(Tools::GetZipHandler(zip, size, "rb"));
  if (!io) return 0;
  MaterialManager::LoadMaterials(io.get());
  VertexManager::LoadVBO(io.get());
  const int added = RE::LoadModels(io.get());
  MaterialManager::FreeRAM();
  VertexManager::FreeRAM();
  describeAll();
  return added > 0 ? added : 0;
}

int32_t modelCount() { return RE::GetNumOfModels(); }

const table::EngineModel* model(int32_t i) {
  return i >= 0 && static_cast<size_t>(i) < g.models.size() ? &g.models[static_cast<size_t>(i)] : nullptr;
}

int32_t splitAnimation(int32_t index, int32_t source, int32_t first, int32_t last, int32_t target) {
  Model* m = RE::GetModel(index);
  if (!m || source < 0 || static_cast<size_t>(source) >= m->animations.size() || !m->animations[source]) return -1;
  Animation* a = m->animations[source]->Split(first, last);
  if (!a) return -1;
  const size_t slot = target >= 0 ? static_cast<size_t>(target) : m->animations.size();
  if (slot >= m->animations.size()) m->ResizeAnimationsList(slot + 1);
  m->animations[slot] = a;
  if (static_cast<size_t>(index) < g.models.size()) g.models[static_cast<size_t>(index)] = describe(m);
  return static_cast<int32_t>(slot);
}

void setUniform(const char* name, const float* values, int32_t count) {
  if (!g.common || !values || count <= 0 || count > 16) return;
  if (void* p = g.common->GetUniformMemoryAdress(name)) std::memcpy(p, values, sizeof(float) * static_cast<size_t>(count));
}

void setUniformInt(const char* name, int32_t value) {
  if (!g.common) return;
  if (void* p = g.common->GetUniformMemoryAdress(name)) std::memcpy(p, &value, sizeof value);
}

struct MeshDraw {
  const TexturesSet* textures;
  MeshToDraw* mesh;
  size_t item;
};

void draw(const render::ModelDrawPass& pass, const render::ModelDrawItem* items, size_t count) {
  if (!g.common) return;
  const platform::OwnDrawing own;
  g.common->SetUniform("V", glm::make_mat4(pass.view));
  g.common->SetUniform("VP", glm::make_mat4(pass.viewProjection));
  if (auto* ambient = static_cast<float*>(g.common->GetUniformMemoryAdress("ambientLight"))) ambient[3] = pass.ambientAlpha;
  MeshToDraw::ForceRestart();

  IUniformBlock* bones = ShaderManager::GetUBO_Bones(0);
  std::vector<MeshDraw> draws;
  std::vector<ParamsToDraw*> params(count, nullptr);
  for (size_t i = 0; i < count; ++i) {
    const render::ModelDrawItem& it = items[i];
    Model* m = RE::GetModel(it.model);
    if (!m) continue;
    auto found = g.params.find(it.instance);
    if (found == g.params.end()) {
      // A new instance: a copy of the model's own parameters.
      found = g.params.emplace(it.instance, m->params).first;
      found->second.SetUBO(glm::make_mat4(it.base), it.boneOffset);
      found->second.Set(glm::make_mat4(it.matrix));
    } else if (it.matrixChanged) {
      found->second.SetUBO(glm::make_mat4(it.base), it.boneOffset);
      found->second.Set(glm::make_mat4(it.matrix));
    }
    params[i] = &found->second;
    if (it.animation >= 0 && static_cast<size_t>(it.animation) < m->animations.size() && m->animations[it.animation])
      m->animations[it.animation]->UpdateUBO(it.time, glm::mat4(1.0f), ShaderManager::GetUBO_Bones(it.boneOffset));
    for (MeshToDraw* mesh : m->meshes)
      if (mesh) draws.push_back({&mesh->GetTexturesSet(), mesh, i});
  }
  // Replaced instances are never drawn again: their parameters go once they outnumber the drawn
  // ones (an instance drawn later makes its parameters anew, as at its first draw).
  if (g.params.size() > 2 * count + 256) {
    std::unordered_map<uint32_t, ParamsToDraw> kept;
    for (size_t i = 0; i < count; ++i)
      if (params[i]) kept.emplace(items[i].instance, *params[i]);
    g.params.swap(kept);
    for (size_t i = 0; i < count; ++i)
      if (params[i]) params[i] = &g.params.at(items[i].instance);
  }
  if (bones) bones->Upload();
  std::stable_sort(draws.begin(), draws.end(), [](const MeshDraw& a, const MeshDraw& b) { return *a.textures < *b.textures; });
  for (size_t at = 0; at < draws.size(); at += kDrawSlots) {
    const size_t end = std::min(draws.size(), at + static_cast<size_t>(kDrawSlots));
    for (size_t k = at; k < end; ++k)
      params[draws[k].item]->UpdateUniform(*draws[k].textures, static_cast<int>(k - at), g.common);
    g.common->Upload();
    for (size_t k = at; k < end; ++k) draws[k].mesh->Use(static_cast<int>(k - at));
  }
}

void drawText(const char* text, float x, float y, float size) {
  IFont* font = RE::GetDefaultFont();
  if (!font || !text) return;
  const platform::OwnDrawing own;
  font->Print(x - font->Width(size, text) / 2, y, size, glm::vec4(1.0f), text);
}

void forget() {
  g.common = nullptr;
  g.models.clear();
  g.params.clear();
}

}  // namespace

size_t drawParameterCount() { return g.params.size(); }

render::ModelEngineEntries modelEngineEntries(bool (*ready)()) {
  g.ready = ready;
  render::ModelEngineEntries ops;
  ops.start = start;
  ops.loadArchive = loadArchive;
  ops.modelCount = modelCount;
  ops.model = model;
  ops.splitAnimation = splitAnimation;
  ops.setUniform = setUniform;
  ops.setUniformInt = setUniformInt;
  ops.draw = draw;
  ops.drawText = drawText;
  ops.releaseAll = forget;
  return ops;
}

}  // namespace engine
