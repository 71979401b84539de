// Packs a model file into the library's asset format: a random 16-byte IV followed by the
// AES-256-CBC encryption of a zlib stream of the model, under the same key the library opens
// assets with (DOBRELANT_ASSET_KEY, else the project's key).
//
//   asset_packer <model file> <asset file>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/FileReplacement.h"
#include "services/assets/AssetFormat.h"
#include "services/assets/AssetKey.h"

namespace {

namespace fs = std::filesystem;

bool readFile(const fs::path& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

void printUsage(std::FILE* to, const char* program) {
  std::fprintf(to,
               "usage: %s <model file> <asset file>\n"
               "Packs the model into an asset that the library opens: under DOBRELANT_ASSET_KEY (its text\n"
               "is the key, exactly 32 bytes) when it is set, else under the project's key.\n",
               program);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    printUsage(stdout, argv[0]);
    return 0;
  }
  if (argc != 3) {
    printUsage(stderr, argv[0]);
    return 2;
  }
  std::vector<std::uint8_t> model;
  if (!readFile(argv[1], model) || model.empty()) {
    std::fprintf(stderr, "asset_packer: cannot read a model from %s\n", argv[1]);
    return 1;
  }
  auto asset = dobrelant::services::sealAsset(model, dobrelant::services::assetKey());
  if (!asset) {
    std::fprintf(stderr, "asset_packer: cannot encrypt the model (is the asset key 32 bytes?)\n");
    return 1;
  }
  // Replaced whole, so a failed run never leaves half an asset.
  if (const auto error = dobrelant::foundation::writeFileReplacing(argv[2], *asset)) {
    std::fprintf(stderr, "asset_packer: %s\n", error->c_str());
    return 1;
  }
  return 0;
}
