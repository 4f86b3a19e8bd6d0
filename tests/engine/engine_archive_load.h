#pragma once
// Loads the models of an archive in memory through the library, as the module does for a table.
#include <cstdint>
#include <vector>

#include "renderingengine/rezax.h"

namespace enginetest {

// The models added; -1 when the archive cannot be opened.
inline int loadArchive(const std::vector<uint8_t>& zip) {
  ReZAX::ZipHandler io(ReZAX::Tools::GetZipHandler(zip.data(), zip.size(), "rb"));
  if (!io) return -1;
  ReZAX::MaterialManager::LoadMaterials(io.get());
  ReZAX::VertexManager::LoadVBO(io.get());
  const int added = ReZAX::RE::LoadModels(io.get());
  ReZAX::MaterialManager::FreeRAM();
  ReZAX::VertexManager::FreeRAM();
  return added;
}

}  // namespace enginetest
