// Start-up, release, the model list, the log and the shader groups.
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "renderingengine/re_gl.h"
#include "renderingengine/re_model.h"
#include "renderingengine/re_resources.h"
#include "renderingengine/re_state.h"

namespace ReZAX {
namespace {

// Null until Tools::dbg::CreateLog opens a file. Always read and written under g_logMutex.
std::FILE* g_log = nullptr;
std::mutex g_logMutex;

// What every program of the library declares: the two blocks, the slot, the colour texture.
const char kPrelude[] = R"(#version 140
struct Light { vec4 PosAtt; vec4 Col; };
struct Material { mat4 M; vec4 Kd; vec4 Ka; vec4 Ke; vec4 Shininess; vec4 Ks; ivec4 Bones; };
layout(std140) uniform Common {
  mat4 V;
  mat4 VP;
  vec4 ambientLight;
  int NumGlobalLights;
  vec4 qivToneMap;
  vec4 qivToneMap2;
  vec4 qivPP;
  Light LIGHT[8];
  Material MATERIAL[256];
};
layout(std140) uniform Bones { mat4 BONES[512]; };
uniform int slot;
uniform sampler2D tex0;
)";

// Lighting and output shared by the fragment stages: lights in eye space, the source gamma of the
// tone values, the output's saturation, brightness, contrast and gamma, and the pass's colour
// ratio in ambientLight.w.
const char kFragmentPrelude[] = R"(
vec4 shade(vec3 eye, vec3 n, vec4 texel) {
  if (MATERIAL[slot].Bones.y == 0) texel = vec4(1.0);
  float g = qivToneMap.x > 0.0 ? qivToneMap.x : 1.0;
  vec3 kd = pow(max(MATERIAL[slot].Kd.rgb * texel.rgb, 0.0), vec3(g));
  vec3 col = ambientLight.rgb * (kd + MATERIAL[slot].Ka.rgb) + MATERIAL[slot].Ke.rgb;
  vec3 e = normalize(-eye);
  if (!gl_FrontFacing) n = -n;
  for (int i = 0; i < 8; ++i) {
    if (i >= NumGlobalLights) break;
    vec3 L = LIGHT[i].PosAtt.xyz - eye;
    float d = length(L);
    L /= max(d, 0.0001);
    float att = 1.0 / (1.0 + max(LIGHT[i].PosAtt.w, 0.0) * d);
    col += LIGHT[i].Col.rgb * kd * max(dot(n, L), 0.0) * att;
    vec3 h = normalize(L + e);
    float s = pow(max(dot(n, h), 0.0), max(MATERIAL[slot].Shininess.x, 1.0)) * MATERIAL[slot].Shininess.y;
    col += LIGHT[i].Col.rgb * MATERIAL[slot].Ks.rgb * s * att * clamp(LIGHT[i].Col.a, 0.0, 2.0);
  }
  col = pow(max(col, 0.0), vec3(1.0 / g));
  return vec4(col * ambientLight.w, MATERIAL[slot].Kd.a * texel.a);
}
vec4 toneOut(vec4 c) {
  float luma = dot(c.rgb, vec3(0.299, 0.587, 0.114));
  vec3 col = mix(vec3(luma), c.rgb, qivPP.x) + qivPP.y;
  col = clamp((col - 0.5) * qivPP.z + 0.5, 0.0, 1.0);
  return vec4(pow(col, vec3(max(qivPP.w, 0.01))), c.a);
}
)";

unsigned compile(GLenum type, const std::string& source, const char* name) {
  const unsigned s = glCreateShader(type);
  const std::string full = std::string(kPrelude) + (type == GL_FRAGMENT_SHADER ? kFragmentPrelude : "") +
                           "#line 1\n" + source;
  const char* text = full.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char info[2048] = {};
    glGetShaderInfoLog(s, sizeof info, nullptr, info);
    logLine("Failed to compile: %s\nErr: %s\n", name, info);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

// Created on first call and shared by every part of the library.
EngineState& state() {
  static EngineState s;
  return s;
}

// Does nothing while no log is open. It flushes after each line, so the file is complete even if
// the host stops.
void logLine(const char* format, ...) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  if (g_log == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(g_log, format, args);
  va_end(args);
  std::fflush(g_log);
}

unsigned bindCount() { return state().bindCount; }

// Skinned meshes take group "DOTA2" and rigid ones "ZAX". If that group is missing, the other one
// is used; null if neither was added.
const Program* programFor(bool skinned) {
  auto& p = state().programs;
  auto it = p.find(skinned ? "DOTA2" : "ZAX");
  if (it == p.end()) it = p.find(skinned ? "ZAX" : "DOTA2");
  return it == p.end() ? nullptr : &it->second;
}

namespace Tools {
void SetModuleWithResources(void* module) { setResourceModule(module); }

namespace dbg {
// Closes any open log first. A null path only closes; otherwise the file is opened for appending.
void CreateLog(const char* path) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  if (g_log) std::fclose(g_log);
  g_log = path ? std::fopen(path, "a") : nullptr;
}
}  // namespace dbg
}  // namespace Tools

namespace ShaderManager {

// Reads the resources "vs" + group and "fs" + group (for "ZAX", "vsZAX" and "fsZAX"), builds them
// into a program and stores it under the group name. Needs RE::Init.
bool AddShadersFromResources(const char* group) {
  if (group == nullptr || !state().initialised) return false;
  try {
    std::string vsText, fsText;
    const std::string vsName = std::string("vs") + group, fsName = std::string("fs") + group;
    if (!findText(vsName.c_str(), vsText) || !findText(fsName.c_str(), fsText)) {
      logLine("Shader group %s: resources %s and %s not found\n", group, vsName.c_str(), fsName.c_str());
      return false;
    }
    const unsigned vs = compile(GL_VERTEX_SHADER, vsText, vsName.c_str());
    const unsigned fs = compile(GL_FRAGMENT_SHADER, fsText, fsName.c_str());
    if (!vs || !fs) {
      if (vs) glDeleteShader(vs);
      if (fs) glDeleteShader(fs);
      return false;
    }
    const unsigned program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    static const char* const kAttributes[] = {"inPos", "inNormal", "inUV", "inBones", "inWeights"};
    // Fixed locations 0 to 4 for the vertex attributes, set before linking so every program agrees
    // with the vertex layout.
    for (unsigned i = 0; i < 5; ++i) glBindAttribLocation(program, i, kAttributes[i]);
    glLinkProgram(program);
    // Once linked, the shaders are no longer needed: the program keeps its compiled code.
    glDetachShader(program, vs);
    glDetachShader(program, fs);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
      char info[2048] = {};
      glGetProgramInfoLog(program, sizeof info, nullptr, info);
      logLine("Failed to link: %s + %s\nErr: %s\n", vsName.c_str(), fsName.c_str(), info);
      glDeleteProgram(program);
      return false;
    }
    // Each block found is tied to its fixed binding point. A program that does not declare a block
    // skips it.
    const GLuint common = glGetUniformBlockIndex(program, "Common");
    if (common != GL_INVALID_INDEX) glUniformBlockBinding(program, common, kCommonBinding);
    const GLuint bones = glGetUniformBlockIndex(program, "Bones");
    if (bones != GL_INVALID_INDEX) glUniformBlockBinding(program, bones, kBonesBinding);
    // The current program is saved and restored, so setting tex0 leaves the host's GL state as it
    // was.
    GLint previous = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    glUseProgram(program);
    // tex0 reads texture unit 0.
    glUniform1i(glGetUniformLocation(program, "tex0"), 0);
    glUseProgram(static_cast<GLuint>(previous));
    Program& p = state().programs[group];
    // Adding a group again replaces its program and deletes the old one.
    if (p.id) glDeleteProgram(p.id);
    p.id = program;
    p.slotLocation = glGetUniformLocation(program, "slot");
    return true;
  } catch (...) {
    return false;
  }
}

IUniformBlock* GetUBO_Common() {
  EngineState& s = state();
  if (!s.common) s.common = makeCommonBlock();
  return s.common.get();
}

// firstBone must lie in [0, kMaxBones), else null. One view per first bone is made on first
// request and returned again after that.
IUniformBlock* GetUBO_Bones(int firstBone) {
  EngineState& s = state();
  if (firstBone < 0 || firstBone >= kMaxBones) return nullptr;
  if (!s.bones) s.bones = makeBonesBlock();
  if (s.boneViews.empty()) s.boneViews.resize(kMaxBones);
  auto& view = s.boneViews[static_cast<size_t>(firstBone)];
  if (!view) view = std::make_unique<BonesView>(s.bones.get(), firstBone);
  return view.get();
}

}  // namespace ShaderManager

namespace RE {

// On Windows, GLEW is set up here, so the host's context must be current. Every platform then
// needs uniform blocks of at least CommonLayout::kSize bytes.
bool Init() {
  try {
#if defined(_WIN32)
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK) return false;
    glGetError();  // GLEW's probing may leave an error behind
#endif
    EngineState& s = state();
    GLint maxBlock = 0;
    glGetIntegerv(GL_MAX_UNIFORM_BLOCK_SIZE, &maxBlock);
#if defined(_WIN32)
    if (glGenBuffers == nullptr || glUniformBlockBinding == nullptr) return false;
#endif
    if (maxBlock < static_cast<GLint>(CommonLayout::kSize)) {
      logLine("OpenGL without uniform blocks of %u bytes: no models\n", static_cast<unsigned>(CommonLayout::kSize));
      return false;
    }
    s.initialised = true;
    return true;
  } catch (...) {
    return false;
  }
}

int GetNumOfModels() { return static_cast<int>(state().models.size()); }

// Null for an index outside the list.
Model* GetModel(int index) {
  auto& m = state().models;
  if (index < 0 || static_cast<size_t>(index) >= m.size()) return nullptr;
  return m[static_cast<size_t>(index)].get();
}

// Clears the pending scenes and models, then the kept animations, textures, programs and buffers.
// The bone views hold raw pointers into the bones block, so they are cleared before it is reset.
void ReleaseAll() {
  try {
    EngineState& s = state();
    MaterialManager::FreeRAM();
    VertexManager::FreeRAM();
    s.pending.clear();
    s.models.clear();  // meshes delete their buffers
    releaseKeptAnimations();
    for (auto& t : s.colourTextures) glDeleteTextures(1, &t.second);
    s.colourTextures.clear();
    if (!s.pictureTextures.empty())
      glDeleteTextures(static_cast<GLsizei>(s.pictureTextures.size()), s.pictureTextures.data());
    s.pictureTextures.clear();
    for (auto& p : s.programs) glDeleteProgram(p.second.id);
    s.programs.clear();
    if (s.common) s.common->releaseBuffer();
    if (s.bones) s.bones->releaseBuffer();
    s.boneViews.clear();
    s.bones.reset();
    s.common.reset();
    releaseDefaultFont();
    MeshToDraw::ForceRestart();
    s.bindCount = 0;
    s.archive = ArchiveBudget{};
    s.tableVertices = s.tablePictureBytes = 0;
    // From here on, LoadMaterials and AddShadersFromResources refuse until RE::Init is called
    // again.
    s.initialised = false;
  } catch (...) {
  }
}

}  // namespace RE
}  // namespace ReZAX

unsigned ReZAX_InterfaceVersion() { return ReZAX::kInterfaceVersion; }
