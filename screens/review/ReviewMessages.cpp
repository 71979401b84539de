/*
 * Builds the review screen's count messages from the number of pages already captured, naming the
 * current page as that count plus one, with the singular "image" only when that number is 1.
 */
#include "screens/review/ReviewMessages.h"

namespace dobrelant::screens {
namespace {

std::string pageNumber(std::int64_t capturedPages) { return std::to_string(capturedPages + 1); }

std::string_view pageWord(std::int64_t capturedPages) { return capturedPages + 1 == 1 ? "image" : "images"; }

}  // namespace

std::string pageLimitMessage(std::int64_t capturedPages) {
  return "Reached max limit.\nCaptured " + pageNumber(capturedPages) + " " + std::string(pageWord(capturedPages));
}

std::string pageAddedMessage(std::int64_t capturedPages) {
  // Captured 0 gives "1 image Captured", while 2 gives "3 images Captured".
  return capturedPages == 0 ? std::string("1 image Captured") : pageNumber(capturedPages) + " images Captured";
}

std::string sessionFinishedMessage(std::int64_t capturedPages) {
  return "Completed " + pageNumber(capturedPages) + " " + std::string(pageWord(capturedPages)) + " capture";
}

}  // namespace dobrelant::screens
