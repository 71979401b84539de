#include "services/faces/FaceDataStore.h"

namespace dobrelant::faces {

void FaceDataStore::store(std::int64_t documentId, FaceList faces) {
  std::lock_guard guard(lock_);
  documents_[documentId] = std::move(faces);
}

FaceList FaceDataStore::faces(std::int64_t documentId) const {
  std::lock_guard guard(lock_);
  const auto found = documents_.find(documentId);
  return found == documents_.end() ? FaceList{} : found->second;
}

FaceDataStore& faceDataStore() {
  static FaceDataStore store;
  return store;
}

}  // namespace dobrelant::faces
