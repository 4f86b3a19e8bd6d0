#include "host/host_resources.h"

#include <cstdio>
#include <cstring>

#include "render/render_front_material.h"
#include "table/table_data.h"

namespace host {
namespace {

// The fixed shader draws only while its colour uniform is kept set.
bool fixedShaderCanDraw(const ResourceTexts& t) {
  return t.frontMaterialDiffuseKept && t.frontMaterialDiffuseKept();
}

bool sameString(const char* p, const char* s) { return !isResourceNumber(p) && std::strcmp(p, s) == 0; }

// Handles compared by value; a null handle is never a watched one.
bool same(void* a, void* b) { return a != nullptr && a == b; }

}  // namespace

ResourceTexts tableResourceTexts() {
  ResourceTexts t;
  t.scriptPhysicsXml = &table::scriptPhysicsXml;
  t.physicsXmlText = &table::physicsXmlText;
  t.archiveLookup = &table::ArchiveLookup;
  t.frontMaterialDiffuseKept = &render::frontMaterialDiffuseKept;
  return t;
}

bool isReplacedShader(uintptr_t number) { return number == 514 || number == 522 || number == 526; }

void* ResourceWatch::find(void* module, const char* name, const char* type) {
  lookupFromHost_ = false;
  archiveMemory_ = nullptr;
  void* r = real_.find ? real_.find(module, name, type) : nullptr;
  if (module != nullptr) return r;

  lookupFromHost_ = true;
  archiveData_ = nullptr;
  archiveSize_ = 0;
  lastLookup_ = r;
  if (isResourceNumber(type)) return r;

  // "TYPE/number.TYPE"; a name given as a string has no entry.
  if (isResourceNumber(name) && texts_.archiveLookup) {
    char entry[320];
    int n = std::snprintf(entry, sizeof entry, "%s/%d.%s", type,
                          static_cast<int>(reinterpret_cast<uintptr_t>(name)), type);
    if (n > 0 && static_cast<size_t>(n) < sizeof entry) {
      const uint8_t* data = nullptr;
      uint32_t size = 0;
      if (texts_.archiveLookup(entry, &data, &size) && data) {
        archiveData_ = data;
        archiveSize_ = size;
      }
    }
  }

  shaderResource_ = nullptr;
  shaderMemory_ = nullptr;
  if (sameString(type, kShaderType) && isResourceNumber(name) &&
      isReplacedShader(reinterpret_cast<uintptr_t>(name)))
    shaderResource_ = r;
  if (sameString(type, kPhysicsType)) xmlResource_ = r;
  return r;
}

void* ResourceWatch::load(void* module, void* resource) {
  void* m = real_.load ? real_.load(module, resource) : nullptr;
  if (module == nullptr) {
    if (same(resource, lastLookup_)) archiveMemory_ = m;
    if (same(resource, xmlResource_)) xmlMemory_ = m;
    if (same(resource, shaderResource_)) shaderMemory_ = m;
  }
  return m;
}

void* ResourceWatch::fixedShaderResource(void** memory) {
  *memory = nullptr;
  void* own = ownModule_ ? ownModule_() : nullptr;
  if (!own) return nullptr;
  void* r = find(own, kFixedShaderName, kFixedShaderType);
  if (!r) return nullptr;
  *memory = load(own, r);
  return *memory ? r : nullptr;
}

void* ResourceWatch::lock(void* memory) {
  if (same(memory, xmlMemory_) && texts_.scriptPhysicsXml && !texts_.scriptPhysicsXml().empty())
    return const_cast<char*>(texts_.scriptPhysicsXml().c_str());
  if (same(memory, archiveMemory_) && archiveData_) return const_cast<uint8_t*>(archiveData_);
  if (same(memory, xmlMemory_) && texts_.physicsXmlText && !texts_.physicsXmlText().empty())
    return const_cast<char*>(texts_.physicsXmlText().c_str());
  if (same(memory, shaderMemory_) && fixedShaderCanDraw(texts_)) {
    void* shaderMemory = nullptr;
    if (fixedShaderResource(&shaderMemory)) {
      void* text = lock(shaderMemory);
      if (text) return text;
    }
  }
  return real_.lock ? real_.lock(memory) : nullptr;
}

uint32_t ResourceWatch::size(void* module, void* resource) {
  if (module == nullptr) {
    if (same(resource, xmlResource_) && texts_.scriptPhysicsXml && !texts_.scriptPhysicsXml().empty())
      return static_cast<uint32_t>(texts_.scriptPhysicsXml().size());
    if (same(resource, lastLookup_) && archiveData_) return archiveSize_;
    if (same(resource, xmlResource_) && texts_.physicsXmlText && !texts_.physicsXmlText().empty())
      return static_cast<uint32_t>(texts_.physicsXmlText().size());
    if (same(resource, shaderResource_) && fixedShaderCanDraw(texts_)) {
      void* shaderMemory = nullptr;
      if (void* r = fixedShaderResource(&shaderMemory)) {
        uint32_t n = size(ownModule_(), r);
        if (n > 0) return n;
      }
    }
  }
  return real_.size ? real_.size(module, resource) : 0;
}

}  // namespace host
