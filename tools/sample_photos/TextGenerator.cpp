#include "tools/sample_photos/TextGenerator.h"

#include <array>
#include <cctype>

namespace sample_photos {
namespace {

constexpr std::array<const char*, 24> kSyllables = {"ta", "ren", "mo", "li", "sar", "ve", "do", "ki",
                                                    "pul", "en", "ra", "sto", "mi", "nor", "ga", "tel",
                                                    "bi", "an", "cus", "lo", "per", "di", "um", "ser"};

std::string capitalised(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

}  // namespace

std::string randomWord(Random& random) {
  const int syllables = random.chance(0.3) ? 1 : random.integer(2, 4);
  std::string word;
  for (int i = 0; i < syllables; ++i) word += kSyllables[random.integer(0, kSyllables.size() - 1)];
  return word;
}

std::string randomSentence(Random& random) {
  const int words = random.integer(5, 16);
  std::string sentence = capitalised(randomWord(random));
  for (int i = 1; i < words; ++i) {
    sentence += ' ';
    sentence += randomWord(random);
    if (i + 1 < words && random.chance(0.08)) sentence += ',';
  }
  return sentence + (random.chance(0.9) ? "." : ":");
}

std::string randomParagraph(Random& random) {
  const int sentences = random.integer(2, 6);
  std::string paragraph;
  for (int i = 0; i < sentences; ++i) paragraph += (i ? " " : "") + randomSentence(random);
  return paragraph;
}

std::string randomTitle(Random& random) {
  std::string title = capitalised(randomWord(random));
  for (int i = random.integer(1, 4); i > 0; --i) title += ' ' + capitalised(randomWord(random));
  return title;
}

}  // namespace sample_photos
