// make_model <out.zip> [name]   writes the skinned, animated test model as a ZIP archive
// make_model --files <folder> [name]   writes name.gltf and name.bin into folder
// make_model --sign <out.zip> [name] [--embedded] [--jpeg]   writes the textured sign as a ZIP archive
#include <cstdio>
#include <cstring>
#include <string>

#include "model_writer.h"

namespace {
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--files") == 0) {
    for (const makemodel::ModelFile& f : makemodel::skinnedModelFiles(argc > 3 ? argv[3] : "Post"))
      if (!writeFile(std::string(argv[2]) + "/" + f.name, f.bytes)) {
        std::fprintf(stderr, "make_model: cannot write %s\n", f.name.c_str());
        return 1;
      }
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "--sign") == 0) {
    makemodel::SignOptions options;
    for (int i = 4; i < argc; ++i) {
      if (std::strcmp(argv[i], "--embedded") == 0) {
        options.embedded = true;
      } else if (std::strcmp(argv[i], "--jpeg") == 0) {
        options.format = makemodel::PictureFormat::Jpeg;
      } else {
        std::fprintf(stderr, "make_model: unknown argument %s\n", argv[i]);
        return 2;
      }
    }
    if (!writeFile(argv[2], makemodel::zipFiles(makemodel::signModelFiles(argc > 3 ? argv[3] : "Sign", options)))) {
      std::fprintf(stderr, "make_model: cannot write %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_model <out.zip> [name] | make_model --files <folder> [name] |\n"
                 "       make_model --sign <out.zip> [name] [--embedded] [--jpeg]\n");
    return 2;
  }
  if (!writeFile(argv[1], makemodel::skinnedModelZip(argc > 2 ? argv[2] : "Post"))) {
    std::fprintf(stderr, "make_model: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
