#pragma once
#include <string>

#include "tools/sample_photos/Random.h"

namespace sample_photos {

// Made-up words of a plausible length mix, so pages look like printed prose without quoting any.
std::string randomWord(Random& random);
std::string randomSentence(Random& random);
std::string randomParagraph(Random& random);
std::string randomTitle(Random& random);

}  // namespace sample_photos
