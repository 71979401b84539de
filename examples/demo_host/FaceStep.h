#pragma once

namespace demo {

// Finds the faces of one of dlib's example photos with the face service, prints the detection
// answer, then matches the first two faces and prints that answer. False (with the reason printed)
// when the photo or the face models are missing.
bool detectAndMatchFaces();

}  // namespace demo
