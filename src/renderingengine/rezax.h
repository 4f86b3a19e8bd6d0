#pragma once
// The interface of the rendering engine library (renderingengine.dll): it loads replacement
// models from zip archives, animates their skeletons and draws them with its own shaders, whose
// sources it reads from the "TEXT" resources of the module that hands it its handle.
//
// Nothing thrown inside the library leaves it: every operation reports failure by its result.
// The module delay-loads the library, so only functions cross the boundary (no exported data),
// and the classes that the module builds itself (ParamsToDraw, TexturesSet) have no virtual
// operations; the others are made by the library and reached through pointers.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#if defined(_WIN32) && defined(REZAX_BUILDING_LIBRARY)
#define REZAX_API __declspec(dllexport)
#else
#define REZAX_API
#endif

namespace Assimp {
class IOSystem;
}

namespace ReZAX {

// A uniform block as the shaders see it (std140), mirrored in memory. Writes go to the memory;
// Upload sends it to the GPU.
class IUniformBlock {
 public:
  virtual void Upload() = 0;  // first operation: the upload
  // Address of one uniform by its GLSL name ("LIGHT[3].Col", "MATERIAL[17].Kd", "BONES[5]"), or
  // null when the block has none of that name.
  virtual void* GetUniformMemoryAdress(const char* name) = 0;
  virtual bool SetUniform(const char* name, const glm::mat4& value) = 0;
  virtual bool SetUniform(const char* name, const glm::vec4& value) = 0;
  virtual size_t GetSize() const = 0;

 protected:
  ~IUniformBlock() = default;
};

// Slots of the per-instance array of the common block ("MATERIAL[i]").
inline constexpr int kDrawSlots = 256;
// Bones in the bone block.
inline constexpr int kMaxBones = 512;

// The textures a mesh is drawn with, by unit: colour, normal, specular, spare. Draws are sorted by
// it so that equal sets follow each other.
struct TexturesSet {
  uint32_t tex[4] = {0, 0, 0, 0};
  bool operator==(const TexturesSet& o) const {
    return tex[0] == o.tex[0] && tex[1] == o.tex[1] && tex[2] == o.tex[2] && tex[3] == o.tex[3];
  }
  bool operator!=(const TexturesSet& o) const { return !(*this == o); }
  bool operator<(const TexturesSet& o) const {
    for (int i = 0; i < 4; ++i)
      if (tex[i] != o.tex[i]) return tex[i] < o.tex[i];
    return false;
  }
};

// Per-instance parameters: the instance (model-to-table) matrix, the base matrix that places the
// model in its own frame, the colours, the first bone of the instance in the bone block, and a
// visibility byte. Plain data: copied and assigned freely.
class REZAX_API ParamsToDraw {
 public:
  ParamsToDraw();
  void Set(const glm::mat4& instanceMatrix);
  // Diffuse, ambient (added to the diffuse colour under the scene's ambient light), emission,
  // shininess (x: exponent, y: strength), specular (rgb), and a spare vector the library keeps
  // but does not draw with.
  void Set(const glm::vec4& kd, const glm::vec4& ka, const glm::vec4& ke, const glm::vec4& shininess,
           const glm::vec4& ks, const glm::vec4& extra);
  // The settings the common block gets besides the instance matrix: the base matrix and the first
  // bone of the instance in the bone block.
  void SetUBO(const glm::mat4& baseMatrix, int firstBone);
  void CopyUBOSettings(const ParamsToDraw& from);
  // Writes the parameters into slot `slot` of the common block for a mesh with that textures set
  // (a set without a colour texture draws the diffuse colour alone).
  void UpdateUniform(const TexturesSet& textures, int slot, IUniformBlock* block) const;

  glm::mat4 instance;
  glm::mat4 base;
  glm::vec4 kd, ka, ke, shininess, ks, extra;
  int32_t firstBone;
  uint8_t visible;
};

// One mesh of a model with its material. Use(slot) draws it with the parameters in slot `slot` of
// the common block; consecutive draws of the same mesh and material keep the binding.
class MeshToDraw {
 public:
  virtual void Use(int slot) = 0;
  virtual const TexturesSet& GetTexturesSet() const = 0;
  virtual int GetMaterialIndex() const = 0;
  virtual unsigned GetVertexCount() const = 0;
  virtual bool IsSkinned() const = 0;
  // Forget the current binding: the next Use binds everything again (after the host drew).
  static REZAX_API void ForceRestart();

 protected:
  ~MeshToDraw() = default;
};

// A skeletal animation of a model. Time is in seconds.
class Animation {
 public:
  virtual double GetDuration() const = 0;
  virtual int GetBonesCount() const = 0;
  // A new animation made of frames first..last (1-based, at the animation's own frame rate; values
  // below 1 count as 1, last is clamped to the final frame). Owned by the library.
  virtual Animation* Split(int first, int last) const = 0;
  // Writes the pose at `time` (clamped to the duration) for every bone into the bone block, each
  // bone matrix multiplied on the left by `matrix`.
  virtual void UpdateUBO(double time, const glm::mat4& matrix, IUniformBlock* bones) const = 0;

 protected:
  ~Animation() = default;
};

class Model {
 public:
  // Grows (with null entries) or shrinks the animation list.
  virtual void ResizeAnimationsList(size_t length) = 0;

  glm::vec3 min{0.0f}, max{0.0f};  // bounding box in the model's own frame
  ParamsToDraw params;             // the model's default draw parameters
  std::vector<MeshToDraw*> meshes;
  std::vector<Animation*> animations;  // null entries allowed

 protected:
  ~Model() = default;
};

class IFont {
 public:
  // Draws text with its baseline's left end at (x, y) in window pixels (origin bottom left),
  // `size` pixels high, in the colour given.
  virtual void Print(float x, float y, float size, const glm::vec4& colour, const char* text) = 0;
  virtual float Width(float size, const char* text) const = 0;

 protected:
  ~IFont() = default;
};

namespace Tools {
REZAX_API void SetModuleWithResources(void* module);
// An IOSystem over the zip archive at data (size bytes; mode "rb"), or null when it is no archive.
// The bytes must outlive it. The caller deletes it with DeleteZipHandler: the module links no
// Assimp of its own, so the deletion runs in the library.
REZAX_API Assimp::IOSystem* GetZipHandler(const void* data, size_t size, const char* mode);
REZAX_API void DeleteZipHandler(Assimp::IOSystem* handler);
struct ZipHandlerDeleter {
  void operator()(Assimp::IOSystem* handler) const { DeleteZipHandler(handler); }
};
namespace dbg {
// Starts the library's log file (appended messages; path may be null for none).
REZAX_API void CreateLog(const char* path);
}  // namespace dbg
}  // namespace Tools
using ZipHandler = std::unique_ptr<Assimp::IOSystem, Tools::ZipHandlerDeleter>;

namespace ShaderManager {
// Compiles the programs of a group from the resources "vs<group>" and "fs<group>".
REZAX_API bool AddShadersFromResources(const char* group);
REZAX_API IUniformBlock* GetUBO_Common();
// The bone block seen from bone `firstBone` on: "BONES[k]" is bone firstBone + k. Upload sends
// the whole block.
REZAX_API IUniformBlock* GetUBO_Bones(int firstBone);
}  // namespace ShaderManager

// Loading one archive: LoadMaterials, LoadVBO and RE::LoadModels in this order, then both FreeRAM.
namespace MaterialManager {
REZAX_API bool LoadMaterials(Assimp::IOSystem* archive);
REZAX_API void FreeRAM();
}  // namespace MaterialManager
namespace VertexManager {
REZAX_API bool LoadVBO(Assimp::IOSystem* archive);
REZAX_API void FreeRAM();
}  // namespace VertexManager

namespace RE {
REZAX_API bool Init();
// Appends the models of the archive's scenes to the model list; the number added.
REZAX_API int LoadModels(Assimp::IOSystem* archive);
REZAX_API int GetNumOfModels();
REZAX_API Model* GetModel(int index);
REZAX_API IFont* GetDefaultFont();
// Models, buffers, textures, programs and blocks; Init may follow for a new context.
REZAX_API void ReleaseAll();
}  // namespace RE

// The version of everything declared here. Raise it with every change a module built against the
// previous text would get wrong (a function, a class layout, a virtual slot): the module asks the
// library for it by name before its first call and refuses any other number.
inline constexpr unsigned kInterfaceVersion = 1;

}  // namespace ReZAX

// Exported under this plain name, looked up with GetProcAddress, never called through the
// delay-load stubs (a library without it is not this one).
extern "C" REZAX_API unsigned ReZAX_InterfaceVersion();
inline constexpr const char* kReZAXInterfaceVersionExport = "ReZAX_InterfaceVersion";
