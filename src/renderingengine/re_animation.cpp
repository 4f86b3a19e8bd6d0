// Skeletal animation: keys sampled per node (positions and scales linearly, rotations by slerp),
// node matrices composed from the root down, bone matrices written to the bone block.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "renderingengine/re_model.h"
#include "renderingengine/re_state.h"

namespace ReZAX {
namespace {

template <typename T, typename Mix>
T sample(const std::vector<std::pair<double, T>>& keys, double t, const T& fallback, Mix mix) {
  if (keys.empty()) return fallback;
  if (t <= keys.front().first) return keys.front().second;
  if (t >= keys.back().first) return keys.back().second;
  auto hi = std::upper_bound(keys.begin(), keys.end(), t,
                             [](double v, const std::pair<double, T>& k) { return v < k.first; });
  auto lo = hi - 1;
  const double span = hi->first - lo->first;
  const float f = span > 0 ? static_cast<float>((t - lo->first) / span) : 0.0f;
  return mix(lo->second, hi->second, f);
}

glm::vec3 mixVec(const glm::vec3& a, const glm::vec3& b, float f) { return a + (b - a) * f; }
glm::quat mixQuat(const glm::quat& a, const glm::quat& b, float f) { return glm::slerp(a, b, f); }

// Keys of one track between t0 and t1, moved to start at 0: the values at both ends, and the keys
// strictly between them.
template <typename T, typename Mix>
std::vector<std::pair<double, T>> cut(const std::vector<std::pair<double, T>>& keys, double t0,
                                      double t1, Mix mix) {
  std::vector<std::pair<double, T>> out;
  if (keys.empty()) return out;
  out.emplace_back(0.0, sample(keys, t0, keys.front().second, mix));
  for (const auto& k : keys)
    if (k.first > t0 && k.first < t1) out.emplace_back(k.first - t0, k.second);
  if (t1 > t0) out.emplace_back(t1 - t0, sample(keys, t1, keys.front().second, mix));
  return out;
}

std::vector<std::unique_ptr<AnimationImpl>>& kept() {
  static std::vector<std::unique_ptr<AnimationImpl>> k;
  return k;
}

}  // namespace

void Skeleton::indexNames() {
  byName.clear();
  byName.reserve(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) byName.emplace(nodes[i].name, static_cast<int>(i));
}

int Skeleton::findNode(const std::string& name) const {
  if (!byName.empty()) {
    const auto it = byName.find(name);
    return it == byName.end() ? -1 : it->second;
  }
  for (size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].name == name) return static_cast<int>(i);
  return -1;
}

std::vector<glm::mat4> Skeleton::restPose() const {
  std::vector<glm::mat4> global(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    const Node& n = nodes[i];
    const glm::mat4 local = composeTRS(n.translation, n.rotation, n.scale);
    global[i] = n.parent >= 0 ? global[static_cast<size_t>(n.parent)] * local : local;
  }
  std::vector<glm::mat4> bones(boneNode.size());
  for (size_t b = 0; b < bones.size(); ++b) bones[b] = global[static_cast<size_t>(boneNode[b])] * boneOffset[b];
  return bones;
}

std::vector<glm::mat4> AnimationImpl::pose(double time) const {
  const Skeleton& sk = *skeleton_;
  const double t = std::clamp(time, 0.0, duration_);
  std::vector<glm::vec3> tr(sk.nodes.size()), sc(sk.nodes.size());
  std::vector<glm::quat> ro(sk.nodes.size());
  for (size_t i = 0; i < sk.nodes.size(); ++i) {
    tr[i] = sk.nodes[i].translation;
    ro[i] = sk.nodes[i].rotation;
    sc[i] = sk.nodes[i].scale;
  }
  for (const Channel& c : channels_) {
    const size_t n = static_cast<size_t>(c.node);
    tr[n] = sample(c.position, t, tr[n], mixVec);
    ro[n] = sample(c.rotation, t, ro[n], mixQuat);
    sc[n] = sample(c.scale, t, sc[n], mixVec);
  }
  std::vector<glm::mat4> global(sk.nodes.size());
  for (size_t i = 0; i < sk.nodes.size(); ++i) {
    const glm::mat4 local = composeTRS(tr[i], ro[i], sc[i]);
    const int parent = sk.nodes[i].parent;
    global[i] = parent >= 0 ? global[static_cast<size_t>(parent)] * local : local;
  }
  std::vector<glm::mat4> bones(sk.boneNode.size());
  for (size_t b = 0; b < bones.size(); ++b)
    bones[b] = global[static_cast<size_t>(sk.boneNode[b])] * sk.boneOffset[b];
  return bones;
}

void AnimationImpl::UpdateUBO(double time, const glm::mat4& matrix, IUniformBlock* block) const {
  if (block == nullptr) return;
  try {
    const std::vector<glm::mat4> bones = pose(time);
    char name[32];
    for (size_t b = 0; b < bones.size(); ++b) {
      std::snprintf(name, sizeof name, "BONES[%u]", static_cast<unsigned>(b));
      void* p = block->GetUniformMemoryAdress(name);
      if (p == nullptr) break;  // the block ends here
      const glm::mat4 m = matrix * bones[b];
      std::memcpy(p, &m[0][0], sizeof m);
    }
  } catch (...) {
  }
}

std::vector<double> AnimationImpl::keyTimes() const {
  std::vector<double> times;
  for (const Channel& c : channels_) {
    for (const auto& k : c.position) times.push_back(k.first);
    for (const auto& k : c.rotation) times.push_back(k.first);
    for (const auto& k : c.scale) times.push_back(k.first);
  }
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end(),
                          [](double a, double b) { return std::abs(a - b) < 1e-9; }),
              times.end());
  return times;
}

Animation* AnimationImpl::Split(int first, int last) const {
  try {
    const std::vector<double> times = keyTimes();
    if (times.empty()) return nullptr;
    const int n = static_cast<int>(times.size());
    first = std::clamp(first, 1, n);
    last = std::clamp(last, first, n);
    const double t0 = times[static_cast<size_t>(first - 1)], t1 = times[static_cast<size_t>(last - 1)];
    std::vector<Channel> channels;
    channels.reserve(channels_.size());
    for (const Channel& c : channels_)
      channels.push_back(Channel{c.node, cut(c.position, t0, t1, mixVec), cut(c.rotation, t0, t1, mixQuat),
                                 cut(c.scale, t0, t1, mixVec)});
    auto a = std::make_unique<AnimationImpl>(skeleton_, std::move(channels), t1 - t0);
    Animation* result = a.get();
    keepAnimation(std::move(a));
    return result;
  } catch (...) {
    return nullptr;
  }
}

void keepAnimation(std::unique_ptr<AnimationImpl> a) { kept().push_back(std::move(a)); }
void releaseKeptAnimations() { kept().clear(); }

}  // namespace ReZAX
