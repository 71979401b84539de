// A host that only knows the installed package: it finds the resource bundle next to the library.
#include <filesystem>
#include <iostream>

#include "platform/foundation/Folders.h"

int main() {
  const auto bundle = dobrelant::foundation::resourceBundleDirectory();
  if (!std::filesystem::is_directory(bundle)) {
    std::cerr << "no resource bundle at " << bundle << '\n';
    return 1;
  }
  std::cout << "bundle: " << bundle << '\n';
  return 0;
}
