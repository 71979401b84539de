#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/imageops/IImageOpsAI.h"
#include "platform/dispatch/Queue.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "screens/callbacks/CaptureCallbacks.h"
#include "screens/polygons/PolygonCropView.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::screens {

// The review screen of one captured or picked page: the user corrects the crop polygon over the
// uncropped page, turns the page, picks one of four renderings (unfiltered, enhanced, grey, black
// and white) and then adds the page, finishes on it or retakes it.
//
// How a presenter drives it (the camera and picker screens do this for every page):
//   registerReviewScreenClass();
//   auto review = std::dynamic_pointer_cast<CropImageController>(
//       storyboard->instantiateViewController("cropVC"));      // null: wrong class in the storyboard
//   review->Image = photo;                 // the uncropped page
//   review->croppedImage = cropped;        // the page under review (absent: Image is used)
//   review->InitialCropRect = guide;       // points of imageView or of the presenter's (below)
//   review->InitialCropVertices = corners; // optional; seeds the polygon editor
//   review->InitialCropViewSize = size;    // optional: the size of that image view
//   review->addImageCallback = ...; review->completedCallBack = ...; review->startAgainCallback = ...;
//   review->setModalPresentationStyle(ui::ModalPresentationStyle::fullScreen);
//   presenter->present(review, true);
// The screen dismisses itself at its end and then calls startAgainCallback (next page) or
// completedCallBack (session over). An absent callback is skipped; the other steps still run.
// Both callbacks run while the screen's own (unanimated) dismissal is still under way, so a
// presenter that leaves as well must be taken away by its own presenter
// (presentingViewController()->dismiss(...)) or once the review screen has gone: its own
// dismiss() would address the review screen, which ignores a second request.
//
// Everything runs on the main thread. The renderings and the turning of the stored images run on
// the screen's own serial queue in the order they were asked for, and each result is applied on
// the main queue; a result that a later run has overtaken is dropped, so a slow first rendering can
// never overwrite a later turn or crop.
class CropImageController : public ui::ViewController {
 public:
  CropImageController();
  ~CropImageController() override;

  // ---- Inputs, set by the presenter before presenting ----
  std::optional<graphics::Image> Image;
  std::optional<graphics::Image> croppedImage;
  std::optional<graphics::Rect> InitialCropRect;
  std::optional<std::vector<graphics::Point>> InitialCropVertices;
  // The size of the presenter's image view in whose points InitialCropRect and InitialCropVertices
  // are given, when that view shows Image scaled to fit as imageView does. The editor and the crop
  // then carry the points into imageView so that they keep their place on the page. Absent: the
  // points are taken as imageView's own.
  std::optional<graphics::Size> InitialCropViewSize;
  AddImageCallback addImageCallback;
  CompletedCallback completedCallBack;
  StartAgainCallback startAgainCallback;

  // ---- Own state ----
  std::optional<graphics::Image> enhanceImage;
  std::optional<graphics::Image> grayImage;
  std::optional<graphics::Image> xeroxImage;
  bool isCropViewPresented = false;
  // The user finished the session on this page, or reached the page limit with it: the session
  // ends by itself once the message on screen has gone.
  bool finishesSession() const { return finishesSession_; }
  std::shared_ptr<native::IImageOpsAI> imageOpsAIHandle;
  std::shared_ptr<PolygonCropView> polygonCropView;

  // ---- Outlets (the scene's views, held weakly) ----
  std::weak_ptr<ui::ImageView> imageView;
  std::weak_ptr<ui::ImageView> orignalImageView;
  std::weak_ptr<ui::ImageView> enhanceImageView;
  std::weak_ptr<ui::ImageView> grayImageView;
  std::weak_ptr<ui::ImageView> xeroxImageView;
  std::weak_ptr<ui::View> filtersView;
  std::weak_ptr<ui::View> rotateBarView;
  std::weak_ptr<ui::View> filterBarView;
  std::weak_ptr<ui::View> cropBarView;
  std::weak_ptr<ui::Button> btnCrop;
  std::weak_ptr<ui::Label> lblCrop;
  std::weak_ptr<ui::ImageView> imgViewCrop;
  std::weak_ptr<ui::Button> btnCropBack;
  std::weak_ptr<ui::Button> btnCompleted;
  std::weak_ptr<ui::Button> btnAddMore;
  std::weak_ptr<ui::Button> btnRetry;

  // ---- Platform entries ----
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override { return ui::orientationMaskPortrait; }
  bool setOutlet(std::string_view name, const std::shared_ptr<ui::View>& view) override;

  // ---- Actions (also reachable by selector through performAction) ----
  void btnCropTap(ui::Control& sender);
  void btnRotateTap(ui::Control& sender);
  void btnFilterTap(ui::Control& sender);
  void btnFilterCrossTap(ui::Control& sender);
  void btnOrignalFilterTap(ui::Control& sender);
  void ActionAdd(ui::Control& sender);
  void ActionSave(ui::Control& sender);
  void ActionRetry(ui::Control& sender);
  void backButtonTap(ui::Control& sender);

  // ---- Internal steps ----
  void setupPolygonCropView();
  void showPolygonCropView();
  void updateFilterThumbnails();
  void refreshFiltersAsync();
  void rotateFiltersAsync();
  void setButtonsEnabled(bool enabled);
  // Ends the session on this screen once its page has been handed over.
  void finishCapture();
  void restartCapture();
  // Tells the presenter, once, that the session is over.
  void endSession();

  // The serial queue of this screen's background runs (tests hold it to interleave runs).
  const std::shared_ptr<dispatch::Queue>& workQueue() const { return workQueue_; }

  // The background runs' own copy of the page and its renderings (defined with the runs).
  struct WorkState;

 private:
  // Runs `step` on the work queue after every run asked for before it, then applies the images to
  // the screen on the main queue unless a later run has been asked for meanwhile.
  void enqueueWork(std::function<void(WorkState&)> step);
  std::optional<graphics::Image> pageToHandOver() const;
  // Presenter's points (InitialCropRect, InitialCropVertices) in the points of imageView.
  std::vector<graphics::Point> inImageViewPoints(std::vector<graphics::Point> points) const;
  // Settles how this page ends (and disables the buttons); false when that was settled already,
  // and the action asking is then ignored.
  bool chooseEnding();
  // Hands the page to addImageCallback; the reason its handler gave for not keeping it, if any.
  std::optional<std::string> handOverPage();
  // Leaves once the page's message has gone.
  void leave();
  // A message's completion that runs `step` unless the screens were taken away meanwhile.
  std::function<void(bool)> whenMessageGone(void (CropImageController::*step)());

  std::shared_ptr<dispatch::Queue> workQueue_;
  std::shared_ptr<WorkState> workState_;
  std::uint64_t lastQueuedRun_ = 0;
  bool endingChosen_ = false;  // the user added, finished or retook the page
  bool finishesSession_ = false;
  bool sessionEnded_ = false;  // completedCallBack has been called
  bool takenAway_ = false;     // the host took the screens away before this one left by itself
};

// Makes "CropImageController" (and the polygon views its scene uses) known to storyboards; safe to
// call repeatedly. Call it before instantiating the scene "cropVC".
void registerReviewScreenClass();

}  // namespace dobrelant::screens

DOBRELANT_PUBLIC_END
