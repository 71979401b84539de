#include "native/imagehelper/DocumentOutput.h"

#include <stdexcept>
#include <string>

#include "native/util/regular_file.h"

namespace dobrelant::native {

std::unique_ptr<foundation::ReplacementFile> openDocumentOutput(const char* outputPath, const char* const* pages,
                                                                std::int32_t count, const char* refusal) {
  if (outputPath == nullptr) throw std::invalid_argument(std::string(refusal) + ": no output path");
  if (isOneOfTheFiles(outputPath, pages, count)) {
    throw std::invalid_argument(std::string(refusal) + ": the output is one of the pages");
  }
  auto file = std::make_unique<foundation::ReplacementFile>(outputPath);
  if (file->openError()) throw std::invalid_argument(std::string(refusal) + ": " + *file->openError());
  return file;
}

}  // namespace dobrelant::native
