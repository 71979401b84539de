#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "native/bridge/IImageHelper.h"
#include "native/bridge/SharedHandle.h"
#include "native/imagehelper/DocumentFailure.h"
#include "platform/foundation/PathText.h"

namespace dobrelant::native {

namespace {

using FlatBuild = int32_t (*)(ImageHelperHandle, const char*, char**, int32_t, const char*, int32_t, int32_t, int32_t);

// The flat builders take C texts; the copies live for exactly one call. A copy that cannot be
// made reaches the builder as a null entry, which it rejects.
class TextCopies {
 public:
  explicit TextCopies(const std::vector<std::string>& texts) : count_(texts.size()) {
    array_ = static_cast<char**>(calloc(count_ + 1, sizeof(char*)));
    if (array_ == nullptr) return;
    for (size_t i = 0; i < count_; ++i) array_[i] = strdup(texts[i].c_str());
  }
  ~TextCopies() {
    if (array_ == nullptr) return;
    for (size_t i = 0; i < count_; ++i) free(array_[i]);
    free(array_);
  }
  TextCopies(const TextCopies&) = delete;
  TextCopies& operator=(const TextCopies&) = delete;
  char** get() const { return array_; }
  int32_t count() const { return static_cast<int32_t>(count_); }

 private:
  size_t count_;
  char** array_ = nullptr;
};

// What a flat builder answers for a build it rejects.
constexpr int32_t kBuildRefused = -1;

bool anyHoldsNulByte(const std::string& folder, const std::vector<std::string>& pages, const std::string& output) {
  return foundation::holdsNulByte(folder) || foundation::holdsNulByte(output) ||
         std::ranges::any_of(pages, [](const std::string& page) { return foundation::holdsNulByte(page); });
}

int32_t runBuild(FlatBuild build, const std::string& folder, const std::vector<std::string>& pages,
                 const std::string& output, int32_t x, int32_t y, int32_t quality) {
  // The builders take C texts, which would end at the NUL and name other files.
  if (anyHoldsNulByte(folder, pages, output)) {
    recordDocumentFailure(std::string(foundation::kPathHoldsNulByte));
    return kBuildRefused;
  }
  TextCopies folderCopy({folder});
  TextCopies pageCopies(pages);
  TextCopies outputCopy({output});
  const char* folderText = folderCopy.get() != nullptr ? folderCopy.get()[0] : nullptr;
  const char* outputText = outputCopy.get() != nullptr ? outputCopy.get()[0] : nullptr;
  return onSharedHandle(build, folderText, pageCopies.get(), pageCopies.count(), outputText, x, y, quality);
}

}  // namespace

std::int32_t IImageHelper::createTiffFile(const std::string& workingFolder,
                                          const std::vector<std::string>& FileArrayWithPath,
                                          const std::string& OutputFileWithPath, std::int32_t XResolution,
                                          std::int32_t YResolution, std::int32_t Quality) {
  return runBuild(ImageHelper_CreateTiffFileFromJpegArray, workingFolder, FileArrayWithPath, OutputFileWithPath,
                  XResolution, YResolution, Quality);
}

std::int32_t IImageHelper::createPDFFile(const std::string& workingFolder,
                                         const std::vector<std::string>& fileArrayWithPath,
                                         const std::string& outputFileWithPath, std::int32_t xResolution,
                                         std::int32_t yResolution, std::int32_t quality) {
  return runBuild(ImageHelper_CreatePdfFileFromJpegArray, workingFolder, fileArrayWithPath, outputFileWithPath,
                  xResolution, yResolution, quality);
}

}  // namespace dobrelant::native
