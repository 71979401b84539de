// The demo's arguments: what it says for --help and for arguments and photo folders it cannot
// take. Each case ends before the demo shows a screen, so the program runs in a moment.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "platform/graphics/ImageCodec.h"
#include "tests/demo/RefusedArguments.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"

namespace {

namespace fs = std::filesystem;
using dobrelant::testing::runCommand;
using ::testing::HasSubstr;

// What the demo printed; `streams` "2>&1" for both, "2>/dev/null" for its standard output alone. A
// demo that runs after all writes to a documents folder of the test's own.
std::string demo(const std::string& arguments, const char* streams, int* status) {
  static const dobrelant::testing::TempDir documents;
  std::string printed;
  *status = runCommand("{ DOBRELANT_DOCUMENTS_DIR='" + documents.path().string() + "' '" + DOBRELANT_DEMO_PROGRAM + "' " +
                           arguments + " " + streams + "; }",
                       &printed);
  return printed;
}

TEST(DemoArguments, HelpPrintsTheUsageAndSucceeds) {
  for (const char* help : {"--help", "-h", "--pages 3 --help"}) {
    SCOPED_TRACE(help);
    int status = -1;
    const std::string out = demo(help, "2>/dev/null", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("usage:"), std::string::npos) << out;
    EXPECT_NE(out.find("photo folder   the photos"), std::string::npos) << "the photo folder is explained\n" << out;
    EXPECT_EQ(out.find("output folder:"), std::string::npos) << "nothing runs\n" << out;
  }
}

TEST(DemoArguments, AnArgumentItCannotTakeIsNamedWithWhatIsWrong) {
  for (const auto& c : demo_test::kRefusedArguments) {
    SCOPED_TRACE(c.arguments);
    int status = -1;
    const std::string console = demo(c.arguments, "2>&1", &status);
    EXPECT_EQ(status, 2) << console;
    EXPECT_NE(console.find(c.says), std::string::npos) << console;
    EXPECT_NE(console.find("usage:"), std::string::npos) << console;
  }
}

// The photo-library session runs after the camera session; a folder it cannot use is named at
// once, before the output folder is even made.
class DemoPhotoFolder : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(photos); }

  void addPhoto(const std::string& name) {
    auto pixels = std::make_shared<dobrelant::graphics::Bitmap>(8, 6);
    const auto png = dobrelant::graphics::encodePNG(dobrelant::graphics::Image(pixels));
    std::ofstream(photos / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }

  // What the demo says, with the photo folder given, when it refuses it.
  std::string refused(const fs::path& folder) {
    int status = -1;
    const std::string console = demo("'" + output.string() + "' '" + folder.string() + "'", "2>&1", &status);
    EXPECT_EQ(status, 2) << console;
    EXPECT_EQ(console.find("output folder:"), std::string::npos) << "nothing runs\n" << console;
    EXPECT_FALSE(fs::exists(output)) << console;
    return console;
  }

  dobrelant::testing::TempDir folder;
  const fs::path photos = folder / "photos";
  const fs::path output = folder / "output";
};

TEST_F(DemoPhotoFolder, AMissingFolderIsNamed) {
  EXPECT_THAT(refused(folder / "missing"), HasSubstr("the photo folder " + (folder / "missing").string() + " does not exist"));
  std::ofstream(folder / "file") << "a file";
  EXPECT_THAT(refused(folder / "file"), HasSubstr("the photo folder " + (folder / "file").string() + " is not a folder"));
}

TEST_F(DemoPhotoFolder, AFolderWithFewerThanTwoPhotosIsNamed) {
  std::ofstream(photos / "notes.txt") << "not a photo";
  EXPECT_THAT(refused(photos), HasSubstr("the photo folder " + photos.string() +
                                         " holds 0 JPEG or PNG files; the photo-library session picks 2"));
  addPhoto("a.png");
  EXPECT_THAT(refused(photos), HasSubstr("the photo folder " + photos.string() + " holds 1 JPEG or PNG files"));
}

TEST_F(DemoPhotoFolder, APickedFileThatIsNoPictureIsNamed) {
  addPhoto("a.png");
  std::ofstream(photos / "b.jpg") << "text, named as a photo";
  addPhoto("c.png");
  EXPECT_THAT(refused(photos),
              HasSubstr("the photo " + (photos / "b.jpg").string() + " cannot be read as a JPEG or PNG picture"));
}

}  // namespace
