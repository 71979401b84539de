#pragma once
// What makes a photo hard for a corner finder beyond the standard look. Each works on a float BGR
// photo (0..255) in place.
#include <opencv2/core.hpp>

#include "tools/sample_photos/Random.h"

namespace sample_photos {

// A woven pattern over the surface: stripes, checks or plaid of two tones.
void weaveCloth(cv::Mat& surface, Random& random);

// Things lying about on the surface: notes and cards, a phone, a mug, pens.
void scatterClutter(cv::Mat& surface, Random& random);

// The sharp-edged shadow of a hand, a phone or the photographer across part of the photo.
void castHardShadow(cv::Mat& photo, Random& random);

// A blown-out reflection of a lamp or a window.
void addGlare(cv::Mat& photo, Random& random);

// Warm lamp light, cool daylight, or a mix of the two across the photo, with its exposure.
void colourLight(cv::Mat& photo, Random& random);

}  // namespace sample_photos
