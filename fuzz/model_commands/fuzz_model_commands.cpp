// Model command texts, one per line, as table scripts send them: parsed, then run against a
// scene with two small models, whose instances are posed at a few times.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "table/table_commands.h"
#include "table/table_models.h"

namespace {

const table::EngineModel kModels[2] = {
    {{-1, -2, -3}, {1, 4, 3}, {1.0, 0.25, -1.0, 0.0, 2.0}, 300},
    {{0, 0, 0}, {0, 0, 0}, {}, 0},
};
const table::EngineModel* model(int32_t i) { return i >= 0 && i < 2 ? &kModels[i] : nullptr; }
int32_t textureIndex(const std::string& n) { return n.size() == 1 ? static_cast<unsigned char>(n[0]) : -1; }
int32_t split(int32_t, int32_t s, int32_t f, int32_t l, int32_t) {
  if (s < 0 || s > 25 || f < 1 || l < 1) __builtin_trap();
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  table::ModelScene scene;
  scene.addGroup("g", 0, 1);
  scene.addGroup("h", 1, 1);
  table::ModelSceneHost host;
  host.model = model;
  host.textureIndex = textureIndex;
  host.splitAnimation = split;
  double now = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    table::ModelCommand c;
    if (table::parseModelCommand(text.substr(start, end - start), c) == table::CommandParse::Ok) {
      for (double v : c.n)
        if (!std::isfinite(v)) __builtin_trap();
      if (!std::isfinite(c.scale)) __builtin_trap();
      scene.process(c, now, host);
    }
    now += 0.37;
    start = end + 1;
  }
  for (auto& [name, in] : scene.instances()) {
    if (in.letters.size() > 1024) __builtin_trap();
    table::ModelScene::updateMatrix(in);
    for (double t : {now, now + 0.5, now + 1000.25}) {
      const table::AnimationPose p = table::ModelScene::evaluate(in, kModels[in.model].durations, t);
      if (p.animation >= 0 && !(p.time >= 0 && p.time <= kModels[in.model].durations[p.animation])) __builtin_trap();
      if (p.animation >= 0 && (p.letter < 0 || p.letter >= static_cast<int32_t>(in.letters.size()))) __builtin_trap();
    }
  }
  return 0;
}
