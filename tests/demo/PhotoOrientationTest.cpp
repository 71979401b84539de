// The demo's photo road on a photo that the camera stored turned, as phones do: the page written
// must show the document, not the desk around it.
#include <gtest/gtest.h>

#include <fstream>

#include "examples/demo_host/DemoSteps.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/Orientation.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"

namespace {

namespace fs = std::filesystem;
namespace graphics = dobrelant::graphics;
using dobrelant::testing::TempDir;

const fs::path kSamplePhoto = fs::path(DOBRELANT_SAMPLE_PHOTOS) / "photo_03.jpg";

void writeJPEG(const graphics::Image& image, const fs::path& path) {
  const auto bytes = graphics::encodeJPEG(image, 0.92);
  ASSERT_FALSE(bytes.empty());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Mean of the three colour channels over the whole page, 0..255.
double meanBrightness(const fs::path& page) {
  const auto image = graphics::loadImageFile(page);
  if (!image) return -1;
  const graphics::Bitmap& bitmap = *image->bitmap();
  double sum = 0;
  for (int y = 0; y < bitmap.height; ++y) {
    const std::uint8_t* row = bitmap.row(y);
    for (int x = 0; x < bitmap.width; ++x) sum += row[4 * x] + row[4 * x + 1] + row[4 * x + 2];
  }
  return sum / (3.0 * bitmap.width * bitmap.height);
}

// Writes the page of the only photo in `folder` into `folder`/pages and answers it.
fs::path writeOnePage(const fs::path& folder) {
  const fs::path pages = folder / "pages";
  const auto written = demo::writePages(folder, pages);
  return written.size() == 1 ? written.front() : fs::path();
}

TEST(PhotoOrientationTest, CropsAPhotoStoredTurnedLikeTheSamePhotoStoredUpright) {
  if (!dobrelant::testing::haveProgram("exiftool")) GTEST_SKIP() << "exiftool is not installed";
  const auto upright = graphics::loadImageFile(kSamplePhoto);
  ASSERT_TRUE(upright) << kSamplePhoto;

  // Orientation 6 means "turn the stored pixels a quarter clockwise to show them": store the
  // picture a quarter anticlockwise and tag it.
  const graphics::Bitmap stored = graphics::uprightBitmap(*upright->bitmap(), graphics::Orientation::left);
  TempDir uprightFolder, turnedFolder;
  writeJPEG(*upright, uprightFolder / "photo.jpg");
  writeJPEG(graphics::Image(std::make_shared<const graphics::Bitmap>(stored)), turnedFolder / "photo.jpg");
  ASSERT_EQ(dobrelant::testing::runCommand("exiftool -q -overwrite_original -n -Orientation=6 '" +
                                           (turnedFolder / "photo.jpg").string() + "'"),
            0);
  const auto tagged = graphics::loadImageFile(turnedFolder / "photo.jpg");
  ASSERT_TRUE(tagged);
  ASSERT_EQ(tagged->orientation(), graphics::Orientation::right);

  const fs::path uprightPage = writeOnePage(uprightFolder.path());
  const fs::path turnedPage = writeOnePage(turnedFolder.path());
  ASSERT_FALSE(uprightPage.empty());
  ASSERT_FALSE(turnedPage.empty());
  const double uprightBrightness = meanBrightness(uprightPage);
  const double turnedBrightness = meanBrightness(turnedPage);
  // A page is light paper; a crop in the wrong place is mostly the darker desk.
  EXPECT_GT(uprightBrightness, 150);
  EXPECT_NEAR(turnedBrightness, uprightBrightness, 8);
}

}  // namespace
