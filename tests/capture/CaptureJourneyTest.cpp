// One capture session as a person goes through it, from the review screen to the host's callback
// and the saved page files, checked with an independent image tool.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dispatch/MainLoop.h"
#include "platform/graphics/ImageCodec.h"
#include "screens/capture/CameraHelper.h"
#include "services/core/Config.h"
#include "services/imghelper/ImgHelper.h"
#include "tests/capture/CaptureEntryFixture.h"
#include "tests/review/ReviewDriver.h"
#include "tests/support/TestPaths.h"
#include "tests/ui/Pixels.h"

using namespace dobrelant;
using namespace std::chrono_literals;
using dobrelant::testing::pixelAt;
using screens::CameraHelper;
using screens::CropImageController;

namespace {

struct FileFacts {
  int width = 0;
  int height = 0;
  std::string resolution;  // as identify reports it, e.g. "100x100 PixelsPerInch"
};

// What ImageMagick's identify reads from a JPEG file.
FileFacts identify(const std::string& path) {
  std::string printed;
  const int status = dobrelant::testing::runCommand("identify -format '%w %h %xx%y %U' '" + path + "'", &printed);
  EXPECT_EQ(status, 0) << printed;
  FileFacts facts;
  std::istringstream in(printed);
  std::string units;
  in >> facts.width >> facts.height >> facts.resolution >> units;
  facts.resolution += " " + units;
  return facts;
}

// Mean brightness of a small patch around a point given as fractions of the image.
int brightnessAt(const graphics::Image& image, double fx, double fy) {
  int sum = 0;
  for (int dy = -3; dy <= 3; ++dy) {
    for (int dx = -3; dx <= 3; ++dx) {
      const auto c = pixelAt(image, fx * image.size().width + dx, fy * image.size().height + dy);
      sum += (c.r + c.g + c.b) / 3;
    }
  }
  return sum / 49;
}

class CaptureJourney : public dobrelant::testing::CaptureEntryTest {
 protected:
  void SetUp() override {
    CaptureEntryTest::SetUp();
    presenter->setModalPresentationStyle(ui::ModalPresentationStyle::fullScreen);
    driver.host->present(presenter, false);
    dispatch::MainLoop::drain();
  }

  // A review screen wired as the camera screen wires it, for the sample photo.
  std::shared_ptr<CropImageController> presentReview() {
    auto review = driver.makeSampleReviewScreen();
    EXPECT_NE(review, nullptr);
    if (!review) return nullptr;
    review->addImageCallback = [this](const graphics::Image& page, const std::string& status) {
      helper->storeAcceptedImage(page, status);
    };
    review->completedCallBack = [this] {
      helper->deliverCapturedPaths([this](const std::vector<std::string>& paths) {
        delivered.push_back(paths);
        lastCaptureDuringCallback = services::lastCapturedImagePaths();
      });
    };
    review->startAgainCallback = [this] { ++nextPageRequests; };
    review->setModalPresentationStyle(ui::ModalPresentationStyle::fullScreen);
    presenter->present(review, false);
    dispatch::MainLoop::drain();
    driver.settle(review);
    return review;
  }

  void waitUntilReviewGone() {
    EXPECT_TRUE(driver.advanceUntil([&] { return presenter->presentedViewController() == nullptr; }, 5s));
  }

  dobrelant::testing::ReviewDriver driver;
  std::shared_ptr<ui::ViewController> presenter = std::make_shared<ui::ViewController>();
  std::shared_ptr<CameraHelper> helper = std::make_shared<CameraHelper>();
  std::vector<std::vector<std::string>> delivered;
  std::vector<std::string> lastCaptureDuringCallback;
  int nextPageRequests = 0;
};

TEST_F(CaptureJourney, TwoPagesReviewedCroppedTurnedAndSavedReachTheHostInOrder) {
  services::setLastCapturedImagePaths({"earlier.JPEG"});

  // Page 1: look at every rendering, turn the page twice, correct the polygon's top-left corner
  // and crop (the crop starts again from the unturned photo), turn it once more, choose grey, add.
  auto first = presentReview();
  ASSERT_NE(first, nullptr);
  driver.tapControl(*first, "btnFilterTap:");
  for (int tag : {2, 3, 4, 1}) driver.tapControl(*first, "btnOrignalFilterTap:", tag);
  driver.tapControl(*first, "btnRotateTap:");
  driver.tapControl(*first, "btnRotateTap:");
  driver.tapControl(*first, "btnCropTap:");
  const auto& editor = *first->polygonCropView;
  const graphics::Point trueTopLeft{dobrelant::testing::kPageCorners[0].x * dobrelant::testing::kPhotoToView,
                                    dobrelant::testing::kPageCorners[0].y * dobrelant::testing::kPhotoToView};
  driver.drag(editor.convertToWindow(editor.cropVertices[0]), editor.convertToWindow(trueTopLeft));
  driver.tapControl(*first, "btnCropTap:");
  driver.tapControl(*first, "btnRotateTap:");
  driver.settle(first);
  driver.tapControl(*first, "btnFilterTap:");
  driver.tapControl(*first, "btnOrignalFilterTap:", 3);
  driver.screenshot("journey-page1-grey-turned.png");
  driver.tapControl(*first, "ActionAdd:");
  EXPECT_EQ(nextPageRequests, 1);
  ASSERT_EQ(helper->Images().size(), 1u);
  waitUntilReviewGone();

  // Page 2: finish on the photo as it comes.
  auto second = presentReview();
  ASSERT_NE(second, nullptr);
  driver.tapControl(*second, "ActionSave:");
  waitUntilReviewGone();

  ASSERT_EQ(delivered.size(), 1u);
  const auto& paths = delivered[0];
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_LT(paths[0], paths[1]) << "names sort in the order the pages were accepted";
  EXPECT_EQ(lastCaptureDuringCallback, std::vector<std::string>{"earlier.JPEG"});
  EXPECT_EQ(services::lastCapturedImagePaths(), paths);
  EXPECT_TRUE(helper->Images().empty());
  EXPECT_EQ(dobrelant::testing::folderEntries(output).size(), 2u);

  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::filesystem::copy_file(paths[i], dobrelant::testing::testOutput("journey-page" + std::to_string(i + 1) + ".jpg"),
                               std::filesystem::copy_options::overwrite_existing);
  }

  auto& settings = services::ImgHelper::shared();
  const int requiredWidth = settings.GetRequiredWidth();
  const int requiredHeight = settings.GetRequiredHeight();
  if (dobrelant::testing::haveProgram("identify")) {
    for (const auto& path : paths) {
      SCOPED_TRACE(path);
      const auto facts = identify(path);
      EXPECT_EQ(facts.resolution, "100x100 PixelsPerInch");
      EXPECT_LE(facts.width, requiredWidth);
      EXPECT_LE(facts.height, requiredHeight);
      EXPECT_TRUE(facts.width == requiredWidth || facts.height == requiredHeight) << "fitted to the page size";
    }
  }

  // Page 1: the page alone, grey, a quarter turn clockwise (its red corner now at the top right,
  // its blue one at the bottom left), so lying on its side.
  const auto page1 = graphics::loadImageFile(paths[0]);
  ASSERT_TRUE(page1);
  EXPECT_GT(page1->size().width, page1->size().height);
  EXPECT_NEAR(page1->size().width / page1->size().height, 800.0 / 420, 0.1);
  EXPECT_TRUE(dobrelant::testing::looksGrey(*page1));
  const int paper = brightnessAt(*page1, 0.5, 0.5);
  EXPECT_GT(paper, 180);
  EXPECT_LT(brightnessAt(*page1, 710 / 800.0, 90 / 420.0), paper - 80) << "the red square";
  EXPECT_LT(brightnessAt(*page1, 90 / 800.0, 330 / 420.0), paper - 80) << "the blue square";
  EXPECT_GT(brightnessAt(*page1, 90 / 800.0, 90 / 420.0), paper - 20);
  EXPECT_GT(brightnessAt(*page1, 0.02, 0.5), paper - 20) << "no desk left at the edges";

  // Page 2: the whole photo in colour, upright.
  const auto page2 = graphics::loadImageFile(paths[1]);
  ASSERT_TRUE(page2);
  EXPECT_FALSE(dobrelant::testing::looksGrey(*page2));
  EXPECT_EQ(dobrelant::testing::colourAt(*page2, 230 / 700.0, 250 / 1120.0), dobrelant::testing::PageColour::red);
  EXPECT_EQ(dobrelant::testing::colourAt(*page2, 0.02, 0.02), dobrelant::testing::PageColour::desk);
}

// The output folder breaks after the first page. The messages, the files and the host's list must
// name the same pages: a folder that is merely gone is made again, and a page that cannot be
// written is announced as not saved and not counted.
struct BrokenFolder {
  const char* name;
  std::vector<const char*> messages;  // adding pages 1 and 2, finishing on page 3
  std::size_t pagesSaved;
  std::size_t filesInFolder;  // a removed folder takes the pages saved before with it
  const char* lastError;
};

void PrintTo(const BrokenFolder& c, std::ostream* out) { *out << c.name; }

class BrokenFolderJourney : public CaptureJourney, public ::testing::WithParamInterface<BrokenFolder> {
 protected:
  // Adds (or finishes on) one page and answers the message the review screen shows.
  std::string reviewPage(const char* action) {
    auto review = presentReview();
    if (!review) return "no review screen";
    driver.tapControl(*review, action);
    const std::string message = driver.waitForToast(*review);
    waitUntilReviewGone();
    return message;
  }
};

TEST_P(BrokenFolderJourney, MessagesFilesAndTheHostsListAgree) {
  const BrokenFolder& c = GetParam();
  services::Config::CaptureSupport::setShowCaptureCountAndLimit(true);
  EXPECT_EQ(reviewPage("ActionAdd:"), c.messages[0]);
  std::vector<std::string> messages;
  {
    std::optional<dobrelant::testing::ScopedFileSizeLimit> fullDisk;
    if (std::string(c.name) == "removed") {
      std::filesystem::remove_all(output);
    } else {
      fullDisk.emplace(2048);
    }
    messages.push_back(reviewPage("ActionAdd:"));
    messages.push_back(reviewPage("ActionSave:"));
  }
  EXPECT_EQ(messages[0], c.messages[1]);
  EXPECT_EQ(messages[1], c.messages[2]);
  EXPECT_EQ(nextPageRequests, 2);

  ASSERT_EQ(delivered.size(), 1u);
  ASSERT_EQ(delivered[0].size(), c.pagesSaved);
  EXPECT_EQ(dobrelant::testing::folderEntries(output).size(), c.filesInFolder);
  for (std::size_t i = c.pagesSaved - c.filesInFolder; i < c.pagesSaved; ++i) {
    EXPECT_TRUE(graphics::loadImageFile(delivered[0][i])) << delivered[0][i];
  }
  EXPECT_EQ(services::lastCapturedImagePaths(), delivered[0]);
  EXPECT_EQ(helper->LastError(), c.lastError);
  EXPECT_EQ(screens::capturedPageCount, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, BrokenFolderJourney,
    ::testing::Values(
        BrokenFolder{"removed", {"1 image Captured", "2 images Captured", "Completed 3 images capture"}, 3, 2, ""},
        BrokenFolder{"full_disk",
                     {"1 image Captured", "Error in Compress to JPEG", "Error in Compress to JPEG"},
                     1,
                     1,
                     "Error in Compress to JPEG"}),
    [](const ::testing::TestParamInfo<BrokenFolder>& info) { return std::string(info.param.name); });

}  // namespace
