#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "platform/dispatch/MainLoop.h"
#include "services/core/Config.h"
#include "services/imghelper/ImgHelper.h"
#include "screens/review/CapturedPageCount.h"
#include "screens/review/CropImageController.h"
#include "tests/review/ReviewDriver.h"
#include "tests/ui/Pixels.h"

using namespace dobrelant;
using dobrelant::testing::colourAt;
using dobrelant::testing::kPageCorners;
using dobrelant::testing::kPhotoToView;
using dobrelant::testing::PageColour;
using dobrelant::testing::looksGrey;
using dobrelant::testing::pixelAt;
using screens::CropImageController;
using services::Config;

namespace {

const graphics::Color kBlue{0, 0, 1, 1};
const graphics::Color kWhite = graphics::Color::white();

// The sample photo's page (420 x 800, a red mark near its top-left corner and a blue one near its
// bottom-right) cut out whole, with nothing of the desk along its edges.
void expectTheSamplePageCutCleanly(const graphics::Image& page) {
  EXPECT_NEAR(page.size().width / page.size().height, 420.0 / 800, 0.03);
  EXPECT_EQ(colourAt(page, 90 / 420.0, 90 / 800.0), PageColour::red);
  EXPECT_EQ(colourAt(page, 1 - 90 / 420.0, 1 - 90 / 800.0), PageColour::blue);
  for (auto [fx, fy] : {std::pair{0.01, 0.5}, {0.99, 0.5}, {0.5, 0.01}, {0.5, 0.99}}) {
    EXPECT_EQ(colourAt(page, fx, fy), PageColour::light) << fx << ", " << fy;
  }
}

class ReviewScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    Config::CaptureSupport::setDocumentCropping(services::CroppingType::liveDetection);
    Config::CaptureSupport::setPerspectiveCorrection(true);
    Config::CaptureSupport::setMaxPage(0);
    Config::CaptureSupport::setShowCaptureCountAndLimit(false);
    screens::capturedPageCount = 0;
  }

  std::shared_ptr<CropImageController> presentSample() {
    auto review = driver.makeSampleReviewScreen();
    EXPECT_NE(review, nullptr);
    if (review) driver.present(review);
    return review;
  }

  static std::vector<std::shared_ptr<ui::ImageView>> thumbnails(const CropImageController& review) {
    return {review.orignalImageView.lock(), review.enhanceImageView.lock(), review.grayImageView.lock(),
            review.xeroxImageView.lock()};
  }
  // The tag (1 to 4) of the one thumbnail with a blue border; 0 when not exactly one.
  static int highlightedTag(const CropImageController& review) {
    int tag = 0;
    int count = 0;
    const auto views = thumbnails(review);
    for (std::size_t i = 0; i < views.size(); ++i) {
      EXPECT_DOUBLE_EQ(views[i]->layer().borderWidth, 1.0);
      if (views[i]->layer().borderColor == kBlue) {
        tag = static_cast<int>(i) + 1;
        ++count;
      } else {
        EXPECT_EQ(views[i]->layer().borderColor, kWhite);
      }
    }
    return count == 1 ? tag : 0;
  }
  static const std::optional<graphics::Image>& shown(const CropImageController& review) {
    return review.imageView.lock()->image();
  }
  // Where a vertex of the editor lies on the window.
  static graphics::Point onWindow(const CropImageController& review, graphics::Point vertex) {
    return review.polygonCropView->convertToWindow(vertex);
  }

  dobrelant::testing::ReviewDriver driver;
};

bool sameImage(const std::optional<graphics::Image>& a, const std::optional<graphics::Image>& b) {
  return a && b && a->bitmap() == b->bitmap();
}

TEST_F(ReviewScreen, ShowsTheCroppedPageWithFourRenderingsAndTheOriginalHighlighted) {
  auto review = presentSample();
  ASSERT_NE(review, nullptr);
  EXPECT_TRUE(sameImage(shown(*review), review->croppedImage));
  EXPECT_TRUE(sameImage(review->croppedImage, review->Image)) << "without a cropped page the photo is reviewed";
  const auto views = thumbnails(*review);
  EXPECT_TRUE(sameImage(views[0]->image(), review->croppedImage));
  EXPECT_TRUE(sameImage(views[1]->image(), review->enhanceImage));
  EXPECT_TRUE(sameImage(views[2]->image(), review->grayImage));
  EXPECT_TRUE(sameImage(views[3]->image(), review->xeroxImage));
  ASSERT_TRUE(review->grayImage && review->enhanceImage && review->xeroxImage);
  EXPECT_TRUE(looksGrey(*review->grayImage, 2));
  EXPECT_EQ(highlightedTag(*review), 1);
  EXPECT_FALSE(review->cropBarView.lock()->isHidden());
  EXPECT_FALSE(review->isCropViewPresented);
  EXPECT_TRUE(review->imageView.lock()->clipsToBounds());
  EXPECT_EQ(review->supportedInterfaceOrientations(), 2u);
  EXPECT_EQ(review->btnCropBack.lock()->title(ui::stateNormal), std::string());
  driver.screenshot("review-closed.png");
}

TEST_F(ReviewScreen, ChoosingAThumbnailShowsItsRenderingAndMovesTheHighlight) {
  auto review = presentSample();
  ASSERT_NE(review, nullptr);
  driver.tapControl(*review, "btnFilterTap:");
  ASSERT_FALSE(review->filtersView.lock()->isHidden());
  const char* names[] = {"original", "enhanced", "grey", "black-and-white"};
  for (int tag : {2, 3, 4, 1}) {
    SCOPED_TRACE(names[tag - 1]);
    driver.tapControl(*review, "btnOrignalFilterTap:", tag);
    EXPECT_EQ(highlightedTag(*review), tag);
    EXPECT_TRUE(sameImage(shown(*review), thumbnails(*review)[static_cast<std::size_t>(tag - 1)]->image()));
    driver.screenshot(std::string("review-rendering-") + names[tag - 1] + ".png");
  }
  driver.tapControl(*review, "btnFilterCrossTap:");
  EXPECT_TRUE(review->filtersView.lock()->isHidden());
}

TEST_F(ReviewScreen, AFilterTagOutsideOneToFourChangesNothing) {
  auto review = presentSample();
  ASSERT_NE(review, nullptr);
  review->btnOrignalFilterTap(*dobrelant::testing::findControl(*review->view(), "btnOrignalFilterTap:", 3));
  for (std::int64_t tag : {0, 5, -1}) {
    SCOPED_TRACE(tag);
    ui::Control stray;
    stray.setTag(tag);
    review->btnOrignalFilterTap(stray);
    EXPECT_EQ(highlightedTag(*review), 3);
    EXPECT_TRUE(sameImage(shown(*review), review->grayImage));
  }
}

TEST_F(ReviewScreen, TurningTwiceTurnsTheShownPageAndEveryRenderingHalfWay) {
  auto review = presentSample();
  ASSERT_NE(review, nullptr);
  driver.tapControl(*review, "btnRotateTap:");
  ASSERT_TRUE(shown(*review));
  EXPECT_EQ(shown(*review)->size().width, 1120);  // a quarter turn swaps the sides
  driver.tapControl(*review, "btnRotateTap:");
  driver.settle(review);
  // The red square of the page's top left (about (230, 250) in the photo) is now at the bottom
  // right, and the blue one has taken its place.
  for (const auto& image : {shown(*review), review->croppedImage}) {
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size().width, 700);
    EXPECT_EQ(colourAt(*image, 470 / 700.0, 870 / 1120.0), PageColour::red);
    EXPECT_EQ(colourAt(*image, 230 / 700.0, 250 / 1120.0), PageColour::blue);
  }
  ASSERT_TRUE(review->grayImage);
  EXPECT_LT(pixelAt(*review->grayImage, 470, 870).g, pixelAt(*review->grayImage, 350, 560).g - 80);
  EXPECT_TRUE(sameImage(thumbnails(*review)[2]->image(), review->grayImage));
  driver.screenshot("review-turned-twice.png");
}

TEST_F(ReviewScreen, CroppingAlongTheDraggedPolygonCutsOutThePage) {
  auto review = presentSample();
  ASSERT_NE(review, nullptr);
  driver.tapControl(*review, "btnCropTap:");
  ASSERT_TRUE(review->isCropViewPresented);
  EXPECT_TRUE(review->rotateBarView.lock()->isHidden());
  EXPECT_TRUE(review->filterBarView.lock()->isHidden());
  EXPECT_EQ(review->lblCrop.lock()->text(), "Crop");
  EXPECT_TRUE(sameImage(shown(*review), review->Image));
  ASSERT_EQ(review->polygonCropView->superview(), review->imageView.lock());
  EXPECT_EQ(review->polygonCropView->cropVertices, *review->InitialCropVertices);
  driver.screenshot("review-polygon-open.png");

  const graphics::Point trueTopLeft{kPageCorners[0].x * kPhotoToView, kPageCorners[0].y * kPhotoToView};
  driver.drag(onWindow(*review, review->polygonCropView->cropVertices[0]), onWindow(*review, trueTopLeft));
  EXPECT_NEAR(review->polygonCropView->cropVertices[0].x, trueTopLeft.x, 0.5);
  EXPECT_NEAR(review->polygonCropView->cropVertices[0].y, trueTopLeft.y, 0.5);
  driver.screenshot("review-polygon-dragged.png");

  driver.tapControl(*review, "btnCropTap:");
  EXPECT_FALSE(review->isCropViewPresented);
  EXPECT_EQ(review->lblCrop.lock()->text(), "ReCrop");
  EXPECT_EQ(review->polygonCropView->superview(), nullptr);
  EXPECT_FALSE(review->rotateBarView.lock()->isHidden());
  driver.settle(review);
  ASSERT_TRUE(review->croppedImage);
  const auto page = *review->croppedImage;
  expectTheSamplePageCutCleanly(page);
  EXPECT_TRUE(sameImage(shown(*review), review->croppedImage));
  EXPECT_TRUE(sameImage(thumbnails(*review)[0]->image(), review->croppedImage));
  EXPECT_EQ(review->grayImage->size().width, page.size().width) << "renderings made again from the crop";

  // Opening again shows the polygon as the user left it.
  driver.tapControl(*review, "btnCropTap:");
  EXPECT_NEAR(review->polygonCropView->cropVertices[0].x, trueTopLeft.x, 0.5);
  driver.tapControl(*review, "btnCropTap:");
}

// The camera screen hands over its outline or guide in the points of its own image view, which has
// another frame than this screen's: the editor must still open on the page and crop the page.
TEST_F(ReviewScreen, PointsOfThePresentersImageViewKeepTheirPlaceOnThePage) {
  // The photo (700 x 1120) fitted into the camera's 390 x 644 view: 390 x 624, 10 points down.
  const graphics::Size cameraView{390, 644};
  const double toCamera = 390.0 / 700;
  const auto inCameraView = [&](graphics::Point p) { return graphics::Point{p.x * toCamera, 10 + p.y * toCamera}; };
  const graphics::Point topLeft = inCameraView(kPageCorners[0]);
  const graphics::Point bottomRight = inCameraView(kPageCorners[2]);
  for (const bool withVertices : {true, false}) {
    SCOPED_TRACE(withVertices ? "seeded with the outline" : "seeded with the guide");
    auto review = driver.makeReviewScreen();
    ASSERT_NE(review, nullptr);
    review->Image = dobrelant::testing::samplePhoto();
    review->InitialCropRect = graphics::Rect{topLeft, {bottomRight.x - topLeft.x, bottomRight.y - topLeft.y}};
    if (withVertices) {
      std::vector<graphics::Point> corners;
      for (const auto& corner : kPageCorners) corners.push_back(inCameraView(corner));
      review->InitialCropVertices = corners;
    }
    review->InitialCropViewSize = cameraView;
    driver.present(review);

    driver.tapControl(*review, "btnCropTap:");
    ASSERT_EQ(review->polygonCropView->cropVertices.size(), 4u);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(review->polygonCropView->cropVertices[i].x, kPageCorners[i].x * kPhotoToView, 1e-6) << i;
      EXPECT_NEAR(review->polygonCropView->cropVertices[i].y, kPageCorners[i].y * kPhotoToView, 1e-6) << i;
    }
    driver.tapControl(*review, "btnCropTap:");
    driver.settle(review);
    ASSERT_TRUE(review->croppedImage);
    expectTheSamplePageCutCleanly(*review->croppedImage);
    review->dismiss(false);
    dispatch::MainLoop::drain();
  }
}

TEST_F(ReviewScreen, ACropAfterTurningStartsFromTheUnturnedPhoto) {
  auto review = presentSample();
  ASSERT_NE(review, nullptr);
  driver.tapControl(*review, "btnRotateTap:");
  driver.tapControl(*review, "btnCropTap:");
  EXPECT_TRUE(sameImage(shown(*review), review->Image));
  driver.tapControl(*review, "btnCropTap:");
  driver.settle(review);
  ASSERT_TRUE(review->croppedImage);
  EXPECT_LT(review->croppedImage->size().width, review->croppedImage->size().height);
}

TEST_F(ReviewScreen, ChoosingGreyThenCroppingShowsTheUnfilteredCropWithGreyStillHighlighted) {
  auto review = presentSample();
  ASSERT_NE(review, nullptr);
  driver.tapControl(*review, "btnFilterTap:");
  driver.tapControl(*review, "btnOrignalFilterTap:", 3);
  driver.tapControl(*review, "btnCropTap:");
  EXPECT_TRUE(review->filtersView.lock()->isHidden()) << "the crop toggle closes the filter panel";
  driver.tapControl(*review, "btnCropTap:");
  driver.settle(review);
  EXPECT_TRUE(sameImage(shown(*review), review->croppedImage));
  EXPECT_FALSE(looksGrey(*shown(*review)));
  EXPECT_EQ(highlightedTag(*review), 3);
}

TEST_F(ReviewScreen, WithCroppingDisabledTheToggleOnlyShowsAMessage) {
  Config::CaptureSupport::setDocumentCropping(services::CroppingType::disabled);
  auto review = driver.makeSampleReviewScreen();
  ASSERT_NE(review, nullptr);
  const auto photo = review->Image;
  review->croppedImage = services::ImgHelper::shared().cropImage(*photo, 140, 160, 560, 960);
  driver.present(review);
  EXPECT_TRUE(sameImage(shown(*review), photo)) << "the photo, not the cropped page";
  EXPECT_EQ(review->view()->backgroundColor(), graphics::Color::black());
  EXPECT_EQ(review->polygonCropView, nullptr);
  EXPECT_TRUE(review->cropBarView.lock()->isHidden()) << "left as the layout has it";
  for (const auto& thumbnail : thumbnails(*review)) EXPECT_TRUE(thumbnail->image());
  review->btnCropTap(*review->btnCrop.lock());  // the crop bar stays hidden
  EXPECT_EQ(driver.waitForToast(*review), "DocumentCropping is disabled.");
  EXPECT_FALSE(review->isCropViewPresented);
  driver.screenshot("review-cropping-disabled-toast.png");
}

}  // namespace

namespace {

TEST_F(ReviewScreen, ACropThatFailsShowsAMessageAndReviewsTheWholePhoto) {
  auto review = driver.makeSampleReviewScreen();
  ASSERT_NE(review, nullptr);
  review->InitialCropVertices->pop_back();  // three corners make no quadrilateral
  driver.present(review);
  driver.tapControl(*review, "btnCropTap:");
  driver.tapControl(*review, "btnCropTap:");
  EXPECT_EQ(driver.waitForToast(*review), "Unable to crop image");
  driver.screenshot("review-unable-to-crop-toast.png");
  driver.settle(review);
  EXPECT_TRUE(sameImage(review->croppedImage, review->Image));
  EXPECT_TRUE(sameImage(shown(*review), review->Image));
  ASSERT_TRUE(review->grayImage);
  EXPECT_EQ(review->grayImage->size().height, review->Image->size().height) << "renderings of the whole photo";
}

TEST_F(ReviewScreen, WithoutTheUncroppedPhotoThereIsNothingToEdit) {
  auto review = driver.makeReviewScreen();
  ASSERT_NE(review, nullptr);
  review->croppedImage = services::ImgHelper::shared().cropImage(dobrelant::testing::samplePhoto(), 140, 160, 560, 960);
  review->InitialCropRect = graphics::Rect{{30, 30}, {290, 500}};
  driver.present(review);
  EXPECT_EQ(review->polygonCropView, nullptr);
  EXPECT_TRUE(sameImage(shown(*review), review->croppedImage));
  EXPECT_TRUE(review->grayImage);
  driver.tapControl(*review, "btnCropTap:");
  EXPECT_EQ(driver.waitForToast(*review), "Unable to crop image");
  EXPECT_FALSE(review->isCropViewPresented);
  EXPECT_FALSE(review->rotateBarView.lock()->isHidden());
}

TEST_F(ReviewScreen, WithoutAnyPictureEveryControlStillAnswers) {
  auto review = driver.makeReviewScreen();
  ASSERT_NE(review, nullptr);
  int nextPageRequests = 0;
  review->startAgainCallback = [&] { ++nextPageRequests; };
  driver.present(review);
  EXPECT_FALSE(shown(*review));
  driver.tapControl(*review, "btnFilterTap:");
  driver.tapControl(*review, "btnRotateTap:");
  EXPECT_TRUE(review->filtersView.lock()->isHidden()) << "turning closes the filter panel and does nothing else";
  EXPECT_FALSE(shown(*review));
  driver.tapControl(*review, "btnCropTap:");
  EXPECT_EQ(driver.waitForToast(*review), "Unable to crop image");
  driver.tapControl(*review, "ActionAdd:");  // no page to hand over, and no page handler either
  EXPECT_EQ(nextPageRequests, 1);
}

TEST_F(ReviewScreen, APageThatCannotBeTurnedStaysAsItWas) {
  auto review = driver.makeReviewScreen();
  ASSERT_NE(review, nullptr);
  review->Image = graphics::Image();  // a picture without pixels
  driver.present(review);
  ASSERT_TRUE(shown(*review));
  services::ImgHelper::setLastError("");
  driver.tapControl(*review, "btnRotateTap:");
  EXPECT_EQ(services::ImgHelper::LastError(), "Error rotating bitmap ");
  EXPECT_EQ(Config::CaptureSupport::LastLogInfo().rfind("Error while Rotating the Image", 0), 0u);
  EXPECT_TRUE(shown(*review)->empty());
}

// The background runs of one screen go in the order they were asked for, and only the last one's
// result stays, however long the first one takes.
TEST_F(ReviewScreen, ASlowFirstRenderingCannotOverwriteALaterTurnOrCrop) {
  auto review = driver.makeSampleReviewScreen();
  ASSERT_NE(review, nullptr);
  std::promise<void> firstRunMayGo;
  review->workQueue()->async([held = firstRunMayGo.get_future().share()] { held.wait(); });
  review->setModalPresentationStyle(ui::ModalPresentationStyle::fullScreen);
  driver.host->present(review, false);
  dispatch::MainLoop::drain();

  driver.tapControl(*review, "btnCropTap:");
  driver.tapControl(*review, "btnCropTap:");  // the crop of the seeded polygon
  const auto crop = review->croppedImage;
  ASSERT_TRUE(crop);
  driver.tapControl(*review, "btnRotateTap:");
  dispatch::MainLoop::drain();
  EXPECT_FALSE(review->enhanceImage) << "nothing has run yet";

  firstRunMayGo.set_value();
  driver.settle(review);
  ASSERT_TRUE(review->croppedImage && review->enhanceImage && review->grayImage && review->xeroxImage);
  for (const auto& image : {review->croppedImage, review->enhanceImage, review->grayImage, review->xeroxImage}) {
    EXPECT_EQ(image->size().width, crop->size().height) << "the turned crop";
    EXPECT_EQ(image->size().height, crop->size().width);
  }
  EXPECT_TRUE(sameImage(thumbnails(*review)[1]->image(), review->enhanceImage));
  EXPECT_EQ(shown(*review)->size().width, crop->size().height);
}

}  // namespace
