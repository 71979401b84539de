#pragma once
#include <filesystem>
#include <vector>

#include "platform/graphics/Image.h"

// The demo's steps, each in its own file; main() runs them in order.
namespace demo {

// Makes the output folder the library's output path; false (with the reason printed) when the
// library refuses it.
bool useOutputFolder(const std::filesystem::path& folder);

// Writes every JPEG or PNG photo of the folder as a page JPEG at the document settings and
// answers the pages written. Unreadable photos are reported and skipped.
std::vector<std::filesystem::path> writePages(const std::filesystem::path& photoFolder);

// Builds a PDF and a TIFF document of the pages into the folder, printing their result texts, and
// writes a QR code and a Code 128 image of a sample text there.
void writeDocumentsAndCodes(const std::vector<std::filesystem::path>& pages, const std::filesystem::path& folder);

// Builds a PDF and a TIFF of the pages straight through the flat C functions (as a C host
// would) into the folder, and prints each document's path and result.
void writeFlatDocuments(const std::vector<std::filesystem::path>& pages, const std::filesystem::path& folder);

// Finds the faces of one of dlib's example photos with the face service, prints the detection
// answer, then matches the first two faces and prints that answer. False (with the reason printed)
// when the photo or the face models are missing.
bool detectAndMatchFaces();

// The photo cropped to the document that the corner model finds in it, straightened; the photo
// itself when the model is not available or the crop fails.
dobrelant::graphics::Image cropToDocument(const dobrelant::graphics::Image& photo);

}  // namespace demo
