// dobrelant_demo <output folder> [photo folder]: runs the library's capture road on photos from a
// folder (by default the bundled sample photos) and prints what it wrote.
#include <cstdio>

#include "examples/demo_host/DemoSteps.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s <output folder> [photo folder]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path photos = argc == 3 ? argv[2] : DOBRELANT_SAMPLE_PHOTOS;
  if (!demo::useOutputFolder(argv[1])) return 1;
  const auto pages = demo::writePages(photos);
  demo::writeDocumentsAndCodes(pages, argv[1]);
  demo::writeFlatDocuments(pages, argv[1]);
  demo::detectAndMatchFaces();
  return pages.empty() ? 1 : 0;
}
