#pragma once
#include <filesystem>
#include <vector>

namespace demo {

// Builds a PDF and a TIFF of the pages straight through the flat C functions (as a C host
// would) into the folder, and prints each document's path and result.
void writeFlatDocuments(const std::vector<std::filesystem::path>& pages, const std::filesystem::path& folder);

}  // namespace demo
