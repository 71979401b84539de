#include <exception>
#include <string>
#include <utility>

#include "native/imagehelper/CImageHelper.h"
#include "native/imagehelper/DocumentFailure.h"
#include "native/imagehelper/ImageHelper.h"

using dobrelant::native::CImageHelper;

namespace {

constexpr int32_t kBuildFailed = -1;

// Per thread: builds run on their callers' threads, and each caller asks about its own build.
thread_local std::string lastFailure;

// A failed build is a non-zero result: no exception may unwind into a C caller.
template <typename Build>
int32_t runBuild(ImageHelperHandle handle, Build build) {
  lastFailure.clear();
  if (handle == nullptr) {
    lastFailure = "No document settings";
    return kBuildFailed;
  }
  try {
    build(*reinterpret_cast<CImageHelper*>(handle));
    return 0;
  } catch (const std::exception& failure) {
    lastFailure = failure.what();
    return kBuildFailed;
  }
}

}  // namespace

namespace dobrelant::native {

std::string lastDocumentFailure() { return lastFailure; }

void recordDocumentFailure(std::string failure) { lastFailure = std::move(failure); }

}  // namespace dobrelant::native

extern "C" {

int32_t ImageHelper_CreateTiffFileFromJpegArray(ImageHelperHandle handle, const char* workingFolder, char** pages,
                                                int32_t count, const char* outputPath, int32_t xResolution,
                                                int32_t yResolution, int32_t quality) {
  return runBuild(handle, [&](CImageHelper& helper) {
    helper.createTiffFileFromJpegArray(workingFolder, pages, count, outputPath, xResolution, yResolution, quality);
  });
}

int32_t ImageHelper_CreatePdfFileFromJpegArray(ImageHelperHandle handle, const char* workingFolder, char** pages,
                                               int32_t count, const char* outputPath, int32_t xResolution,
                                               int32_t yResolution, int32_t quality) {
  return runBuild(handle, [&](CImageHelper& helper) {
    helper.createPdfFileFromJpegArray(workingFolder, pages, count, outputPath, xResolution, yResolution, quality);
  });
}

}  // extern "C"
