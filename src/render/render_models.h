#pragma once
// Replacement models in the host's scene: the executor behind the "!ZAX" command files, loading
// the table's model archives with a progress screen, the per-frame processing of the command
// queue, drawing in and around the host's mirrored pass, and the lights mirrored for the models.
// The models themselves are the rendering engine component's; it is reached through
// ModelEngineEntries, which stays empty while the component is absent (the feature is then inert).
// Both tables here are filled by the module's assembly: the component and the buffer swap are the
// Windows build's.
#include <cstddef>
#include <cstdint>

#include "engine/engine_link.h"
#include "table/table_commands.h"
#include "table/table_models.h"

namespace render {

// One draw pass over the instances.
enum class ModelCull : int32_t { HostState = 0, Front = 1, Back = 2 };
struct ModelDrawPass {
  float view[16];
  float viewProjection[16];
  float ambientAlpha = 1;  // the fourth component of "ambientLight"
  ModelCull cull = ModelCull::HostState;
};
struct ModelDrawItem {
  uint32_t instance = 0;  // the scene's instance id
  int32_t model = -1;
  const float* base = nullptr;
  const float* matrix = nullptr;
  bool matrixChanged = false;  // the engine sets its draw parameters again
  int32_t animation = -1;      // pose to write to the bone block, -1 none
  double time = 0;
  int32_t boneOffset = 0;
};

// The rendering engine component as the model commands use it.
struct ModelEngineEntries {
  // Log, shader groups "ZAX" and "DOTA2", common block, default draw parameters. False: no
  // component.
  bool (*start)() = nullptr;
  // Loads the models of one zip archive held in memory; returns the number of models added.
  int32_t (*loadArchive)(const uint8_t* zip, size_t size) = nullptr;
  int32_t (*modelCount)() = nullptr;
  const table::EngineModel* (*model)(int32_t index) = nullptr;
  int32_t (*splitAnimation)(int32_t model, int32_t source, int32_t first, int32_t last, int32_t target) = nullptr;
  // Writes values into the common uniform block by name ("LIGHT[3].Col", "ambientLight", ...).
  void (*setUniform)(const char* name, const float* values, int32_t count) = nullptr;
  void (*setUniformInt)(const char* name, int32_t value) = nullptr;  // "NumGlobalLights"

  // Draws the items, batched by texture set, with the pass's view.
  void (*draw)(const ModelDrawPass& pass, const ModelDrawItem* items, size_t count) = nullptr;
  // One line of text with the component's default font, centred on x, baseline at y (window
  // pixels, origin bottom left), size pixels high: the progress screen.
  void (*drawText)(const char* text, float x, float y, float size) = nullptr;
  void (*releaseAll)() = nullptr;
};
ModelEngineEntries& modelEngineEntries();

// The progress screen's way to the player's eyes.
struct ProgressScreenEntries {
  // Shows the progress screen's picture at once (the real buffer swap of the main window).
  void (*present)() = nullptr;
};
ProgressScreenEntries& progressScreenEntries();

// The start of the rendering engine component: when it did not start, the player is told once per
// process that the table's 3D models are off.
void reportEngineStart(engine::EngineStart r);

enum class ModelsState : int32_t {
  Disabled = 0,     // nothing loaded (no table with the version constant yet, or released)
  Ready = 1,        // models loaded, commands processed every frame
  Unavailable = 2,  // the component is absent: commands are dropped
};

// The executor: the text after "!ZAX". Never fails visibly.
void executeModelCommand(const char* text);
// The renderer's per-frame step: loads at the first frame of a table whose script declares the
// version constant, then processes the queued commands in order.
void modelsFrameStep();
// Draw points reported by the renderer's interceptions.
void modelsMaterialPoint();
void modelsMirroredPassEnded();
// The host's light parameters (glLightfv, and the light settings the camera applies).
void modelsLight(uint32_t light, uint32_t pname, const float* params);
// The renderer's tone values ("qivToneMap", "qivToneMap2", "qivPP") as it passes them to its
// programs: the models get the same.
void modelsTone(const char* name, const float values[4]);
// Context deletion: the component's models, groups, instances and the texture table.
void releaseModels();

// --- State, for tests ---
ModelsState modelsState();
table::ModelScene& modelScene();
table::CommandQueue& modelCommandQueue();
size_t rejectedModelCommands();
void resetModels();  // back to the module's start (the absent-component message may show again)

// Lights for models: the common block's light values from the host's light parameters.
struct ModelLights {
  float factor[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  float attenuation[8] = {};
  float light0SpecularRed = 0;
  int32_t numGlobalLights = 0;
  int32_t positionFrame = -2;
  float positionView[16] = {};
};
// Applies one parameter; writes the changed uniforms through setUniform. newRenderer: the
// "Light System" is "New Renderer".
void applyModelLight(ModelLights& s, int32_t frame, const float view[16], uint32_t light, uint32_t pname,
                     const float* params, bool newRenderer, const ModelEngineEntries& ops);

}  // namespace render
