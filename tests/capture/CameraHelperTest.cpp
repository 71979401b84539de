/*
 * Checks how CameraHelper saves accepted pages and ends a session, on top of the output and
 * documents folders that CaptureEntryTest sets up. PageHandlers calls the handler chosen by the
 * test parameter, so each of its tests runs once for the camera handler and once for the picker
 * handler. Those tests cover saved files, the printed page count, a folder that is removed, a
 * folder that cannot be used, a disk that fills up and the default folder. SessionEnd checks that
 * deliverCapturedPaths hands the pages to the host first, then makes them the last capture and
 * empties the helper's list.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/MainLoop.h"
#include "platform/graphics/ImageCodec.h"
#include "screens/callbacks/PageKeeping.h"
#include "screens/capture/CameraHelper.h"
#include "services/core/Config.h"
#include "services/core/OutputPathStore.h"
#include "tests/capture/CaptureEntryFixture.h"
#include "tests/review/ReviewDriver.h"
#include "tests/support/TestPaths.h"

using namespace dobrelant;
using dobrelant::testing::folderEntries;
using screens::CameraHelper;
using services::Config;

namespace {

// Fills a w×h bitmap at 4 bytes per pixel: byte 0 is x and byte 1 is y, both cut to 8 bits (x =
// 300 gives 44), byte 2 is 128 and byte 3 is 255.
graphics::Image page(int w = 300, int h = 400) {
  auto bitmap = std::make_shared<graphics::Bitmap>(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = bitmap->row(y) + x * 4;
      p[0] = static_cast<std::uint8_t>(x), p[1] = static_cast<std::uint8_t>(y), p[2] = 128, p[3] = 255;
    }
  }
  return graphics::Image(bitmap);
}

// What the page handler prints while it runs.
std::string printedWhile(const std::function<void()>& run) {
  ::testing::internal::CaptureStdout();
  // Stdout is captured only while run executes, and GetCapturedStdout ends the capture.
  run();
  return ::testing::internal::GetCapturedStdout();
}

using PageHandler = void (CameraHelper::*)(const graphics::Image&, const std::string&);

class PageHandlers : public dobrelant::testing::CaptureEntryTest, public ::testing::WithParamInterface<PageHandler> {
 protected:
  // GetParam() gives the handler's member pointer, and each call passes a freshly built 300×400
  // page.
  void store(const std::string& status = "Success") { (helper.*GetParam())(page(), status); }
  CameraHelper helper;
};

TEST_P(PageHandlers, SaveEveryPageButACancelledOneAsANewFileOfTheOutputFolder) {
  // Besides "Success", an empty status and an unknown status are also kept as pages.
  for (const char* status : {"Success", "", "anything"}) store(status);
  // A cancelled page prints nothing and adds no path, so the list stays at three.
  const auto printed = printedWhile([&] { store("Cancelled"); });
  EXPECT_EQ(printed, "");
  const auto saved = helper.Images();
  ASSERT_EQ(saved.size(), 3u);
  for (const auto& path : saved) {
    SCOPED_TRACE(path);
    EXPECT_EQ(std::filesystem::path(path).parent_path(), output);
    EXPECT_EQ(std::filesystem::path(path).extension(), ".JPEG");
    const auto decoded = graphics::loadImageFile(path);
    ASSERT_TRUE(decoded);
    // The 300-pixel page comes back at the required width of the A6, 100 dpi layout that the
    // fixture sets.
    EXPECT_EQ(decoded->bitmap()->width, services::ImgHelper::shared().GetRequiredWidth());  // fitted by width
  }
  // Three files for three pages shows that no page overwrote another's name.
  EXPECT_EQ(folderEntries(output).size(), 3u) << "three different files";
  // The fourth kept page reports a count of 4, so the cancelled page never counted.
  EXPECT_THAT(printedWhile([&] { store(); }), ::testing::EndsWith("\nImages Count = 4\n"));
}

TEST_P(PageHandlers, AnOutputFolderRemovedMidSessionIsMadeAgainForTheNextPage) {
  store();
  std::filesystem::remove_all(output);  // the folder goes away mid-session
  store();
  ASSERT_EQ(helper.Images().size(), 2u);
  EXPECT_EQ(std::filesystem::path(helper.Images()[1]).parent_path(), output);
  EXPECT_TRUE(graphics::loadImageFile(helper.Images()[1]));
  // Only the second file is left because remove_all took the first, and an empty LastError shows
  // that remaking the folder is not a failure.
  EXPECT_EQ(folderEntries(output).size(), 1u);
  EXPECT_EQ(helper.LastError(), "");
}

// The host reads why a page is missing from its list, and the screen that handed the page over
// hears that it was not kept.
TEST_P(PageHandlers, APageThatCannotBeSavedIsReportedAndTheSessionGoesOn) {
  // pageNotKeptDuring gives nullopt when the page was kept.
  EXPECT_EQ(screens::pageNotKeptDuring([&] { store(); }), std::nullopt);
  std::filesystem::remove_all(output);
  // A regular file now sits at the folder's path, so the folder cannot be made and the JPEG cannot
  // be written.
  std::ofstream(output) << "a file in the folder's place";
  std::string printed;
  const auto notKept = screens::pageNotKeptDuring([&] { printed = printedWhile([&] { store(); }); });
  EXPECT_EQ(notKept, "Error in Compress to JPEG");
  // After the failure the printed count stays at 1.
  EXPECT_THAT(printed, ::testing::EndsWith("Error in Compress to JPEG\nImages Count = 1\n"));
  EXPECT_EQ(Config::CaptureSupport::LastLogInfo(), "Error in Compress to JPEG");
  EXPECT_EQ(helper.LastError(), "Error in Compress to JPEG");
  EXPECT_EQ(helper.Images().size(), 1u);

  // With a real folder back in place the next page is kept and the count reaches 2, so one failure
  // does not end the session.
  std::filesystem::remove(output);
  std::filesystem::create_directories(output);
  EXPECT_EQ(screens::pageNotKeptDuring([&] { store(); }), std::nullopt);
  EXPECT_EQ(helper.Images().size(), 2u);
}

// A disk that fills up while the page is written: the file-size limit makes every write past it
// fail as a full disk does.
TEST_P(PageHandlers, ADiskThatFillsUpLeavesNoPartOfThePage) {
  store();
  const auto before = folderEntries(output);
  {
    // The page written here is larger than 2048 bytes, so its write fails while the limit holds.
    dobrelant::testing::ScopedFileSizeLimit full(2048);
    store();
  }
  EXPECT_EQ(Config::CaptureSupport::LastLogInfo(), "Error in Compress to JPEG");
  EXPECT_EQ(helper.LastError(), "Error in Compress to JPEG");
  EXPECT_EQ(helper.Images().size(), 1u);
  // The folder listing is the same as before, so the failed write left no partial file behind.
  EXPECT_EQ(folderEntries(output), before);
}

TEST_P(PageHandlers, WithoutAnOutputFolderThePageGoesToTheDefaultFolder) {
  // With an empty stored path the page goes to DobrelantDemoWorking1 inside the documents folder
  // that the fixture points DOBRELANT_DOCUMENTS_DIR at.
  services::outputpath::store("");
  store();
  const auto folder = folders.path() / "documents" / "DobrelantDemoWorking1";
  ASSERT_EQ(helper.Images().size(), 1u);
  EXPECT_EQ(std::filesystem::path(helper.Images()[0]).parent_path(), folder);
}

TEST_P(PageHandlers, WhenNoFolderCanBeHadThePageIsReportedAsNotSaved) {
  std::ofstream(folders.path() / "not-a-folder") << "x";
  // The documents folder is now a regular file, so the default folder cannot be created either.
  dobrelant::testing::ScopedEnvironment documents("DOBRELANT_DOCUMENTS_DIR", (folders.path() / "not-a-folder").string());
  services::outputpath::store("");
  store();
  EXPECT_EQ(helper.LastError(), "Error in Compress to JPEG");
  EXPECT_EQ(Config::CaptureSupport::LastLogInfo(), "Error in Compress to JPEG");
  EXPECT_TRUE(helper.Images().empty());
  // When no folder can be made, the output path is left empty.
  EXPECT_EQ(Config::CaptureSupport::OutputPath(), "");
}

// Names the two runs "camera" and "picker" by parameter index.
INSTANTIATE_TEST_SUITE_P(CameraAndPicker, PageHandlers,
                         ::testing::Values(&CameraHelper::storeAcceptedImage, &CameraHelper::storeAcceptedPickerImage),
                         [](const ::testing::TestParamInfo<PageHandler>& info) {
                           return std::string(info.index == 0 ? "camera" : "picker");
                         });

class SessionEnd : public dobrelant::testing::CaptureEntryTest {
 protected:
  CameraHelper helper;
};

TEST_F(SessionEnd, TheHostGetsThePagesBeforeTheyBecomeTheLastCapture) {
  // Seeds an older last capture so the test can see when the new list replaces it.
  services::setLastCapturedImagePaths({"earlier.JPEG"});
  helper.storeAcceptedImage(page(), "Success");
  helper.storeAcceptedImage(page(), "Success");
  const auto saved = helper.Images();
  std::vector<std::string> delivered, lastDuringCallback;
  int calls = 0;
  helper.deliverCapturedPaths([&](const std::vector<std::string>& paths) {
    ++calls;
    delivered = paths;
    lastDuringCallback = services::lastCapturedImagePaths();
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(delivered, saved);
  // During the callback the last capture is still the earlier one, and it becomes the saved pages
  // only after the callback returns.
  EXPECT_EQ(lastDuringCallback, std::vector<std::string>{"earlier.JPEG"});
  EXPECT_EQ(services::lastCapturedImagePaths(), saved);
  // The list is emptied on delivery, so the next session starts from nothing.
  EXPECT_TRUE(helper.Images().empty());

  // A second session on the same helper delivers only its own pages.
  helper.storeAcceptedImage(page(), "Success");
  helper.deliverCapturedPaths([&](const std::vector<std::string>& paths) { delivered = paths; });
  ASSERT_EQ(delivered.size(), 1u);
  // The new page's name differs from both earlier ones even though the list was cleared.
  EXPECT_NE(delivered[0], saved[0]);
  EXPECT_NE(delivered[0], saved[1]);
}

TEST_F(SessionEnd, ASessionWithoutPagesDeliversAnEmptyListAndWithoutACallbackStillEnds) {
  services::setLastCapturedImagePaths({"earlier.JPEG"});
  std::optional<std::vector<std::string>> delivered;
  helper.deliverCapturedPaths([&](const std::vector<std::string>& paths) { delivered = paths; });
  ASSERT_TRUE(delivered);
  EXPECT_TRUE(delivered->empty());
  // An empty session still replaces the earlier last capture, with an empty list.
  EXPECT_TRUE(services::lastCapturedImagePaths().empty());

  helper.storeAcceptedImage(page(), "Success");
  // An empty callback is passed here, and the session still records its one page and clears the
  // list.
  helper.deliverCapturedPaths({});
  EXPECT_EQ(services::lastCapturedImagePaths().size(), 1u);
  EXPECT_TRUE(helper.Images().empty());
}

TEST_F(SessionEnd, ThePlainPropertiesAreOnlyStored) {
  // The setters only store their values, and CaptureImage writes no file into the output folder.
  helper.CaptureImage();
  helper.setImagePathArray({"a", "b"});
  EXPECT_EQ(helper.ImagePathArray(), (std::vector<std::string>{"a", "b"}));
  helper.setImages({"c"});
  EXPECT_EQ(helper.Images(), std::vector<std::string>{"c"});
  helper.setLastError("x");
  EXPECT_EQ(helper.LastError(), "x");
  EXPECT_TRUE(folderEntries(output).empty());
}

}  // namespace
