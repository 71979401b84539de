#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "examples/demo_host/DemoReport.h"
#include "platform/graphics/Image.h"

// The demo's steps, each in its own file; main() runs them in order. Steps that fail say so in
// the report, which decides the exit status.
namespace demo {

class ScreenUser;

// Makes the folder, with any missing parents, and the library's output folder; false (with the
// reason printed) when it cannot be made or the library refuses it.
bool useOutputFolder(const std::filesystem::path& folder);

// A capture session on the library's camera screen over `pageCount` (at least 2) pages on a desk:
// the live outline, the shutter, the review (the first page turned, the second in grey), "add"
// for each page and finishing on the last. Answers the saved pages.
std::vector<std::filesystem::path> runCameraSession(ScreenUser& user, int pageCount, DemoReport& report);

// Builds the PDF and the TIFF of the last capture session into the folder.
void buildLastCaptureDocuments(const std::filesystem::path& folder, DemoReport& report);

// The photos that the photo-library session picks: the first ones of the folder by name.
inline constexpr int kPickedPhotos = 2;

// What keeps the photo-library session from picking its photos in the folder, naming the folder or
// the photo: the folder is missing, holds too few JPEG or PNG files, or one it picks is no picture.
// Nothing when it can run.
std::optional<std::string> photoFolderProblem(const std::filesystem::path& folder);

// A session through the photo-library screen on the photos of the folder: two photos added, then
// the library cancelled. Answers the saved pages.
std::vector<std::filesystem::path> runPickerSession(ScreenUser& user, const std::filesystem::path& photoFolder,
                                                    DemoReport& report);

// The scanner screen reads a QR code that the back camera films; false when it did not.
bool runScannerSession(ScreenUser& user, DemoReport& report);

// Writes a QR code and a Code 128 image of a sample text into the folder.
void writeCodeImages(const std::filesystem::path& folder, DemoReport& report);

// Builds a PDF and a TIFF of the pages straight through the flat C functions (as a C host
// would) into the folder.
void writeFlatDocuments(const std::vector<std::filesystem::path>& pages, const std::filesystem::path& folder,
                        DemoReport& report);

// Finds the faces of one of dlib's example photos with the face service, prints the detection
// answer, then matches the first two faces and prints that answer.
void detectAndMatchFaces(DemoReport& report);

}  // namespace demo
