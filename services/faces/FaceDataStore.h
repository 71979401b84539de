#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "services/faces/FaceData.h"

namespace dobrelant::faces {

using FaceList = std::vector<std::shared_ptr<const FaceData>>;

// The faces of each document, by document identifier. Detection writes it on the main queue while
// matching reads it on a background queue, so every access takes the lock; the records themselves
// are immutable and shared.
class FaceDataStore {
 public:
  // Replaces whatever list was stored under the identifier.
  void store(std::int64_t documentId, FaceList faces);
  // The stored list, empty for an identifier never stored.
  FaceList faces(std::int64_t documentId) const;

 private:
  mutable std::mutex lock_;
  std::map<std::int64_t, FaceList> documents_;
};

// The one store of the process, shared by every HumanFaceHelper and never cleared.
FaceDataStore& faceDataStore();

}  // namespace dobrelant::faces
