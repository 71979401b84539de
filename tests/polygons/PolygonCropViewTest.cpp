#include <gtest/gtest.h>

#include <vector>

#include "platform/dispatch/MainLoop.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Rendering.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "screens/polygons/PolygonCropView.h"
#include "tests/support/TestPaths.h"
#include "tests/ui/Pixels.h"

using namespace dobrelant;
using dobrelant::testing::near;
using dobrelant::testing::pixelAt;
using dobrelant::testing::Rgba;
using graphics::Point;
using graphics::Rect;
using screens::PolygonCropView;

namespace {

// A photo-like picture: a blue page on a grey desk.
graphics::Image deskPhoto(int w, int h) {
  auto bitmap = std::make_shared<graphics::Bitmap>(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool page = x > w / 5 && x < w * 4 / 5 && y > h / 6 && y < h * 5 / 6;
      std::uint8_t* p = bitmap->row(y) + x * 4;
      p[0] = page ? 200 : 90;
      p[1] = page ? 120 : 90;
      p[2] = page ? 40 : 90;
      p[3] = 255;
    }
  }
  return graphics::Image(bitmap);
}

// The review screen's arrangement: an image view filling a 300 x 400 window, the editor on it.
class CropEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    dispatch::MainLoop::drain();
    window->setRootViewController(controller);
    imageView->setImage(deskPhoto(300, 400));
    controller->view()->addSubview(imageView);
    editor->setBackgroundColor(graphics::Color::clear());
    imageView->addSubview(editor);
    window->snapshot();  // the first draw makes the handles
  }

  void drag(Point from, std::vector<Point> path) {
    window->touchDown(from);
    for (Point p : path) {
      window->touchMove(p);
      window->snapshot();
    }
    window->touchUp(path.empty() ? from : path.back());
  }

  std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Size{300, 400}, 1.0);
  std::shared_ptr<ui::ViewController> controller = std::make_shared<ui::ViewController>();
  std::shared_ptr<ui::ImageView> imageView = ui::View::make<ui::ImageView>(Rect{{0, 0}, {300, 400}});
  std::shared_ptr<PolygonCropView> editor = ui::View::make<PolygonCropView>(Rect{{0, 0}, {300, 400}});
};

TEST(RectToPoints, RunsClockwiseFromTheTopLeftByPlainAddition) {
  EXPECT_EQ(PolygonCropView::rectToPoints({{10, 20}, {100, 50}}),
            (std::vector<Point>{{10, 20}, {110, 20}, {110, 70}, {10, 70}}));
  EXPECT_EQ(PolygonCropView::rectToPoints({{10, 20}, {-10, -5}}),
            (std::vector<Point>{{10, 20}, {0, 20}, {0, 15}, {10, 15}}));
}

TEST_F(CropEditor, AFreshEditorHasEightHandlesInOutlineOrder) {
  struct Expected {
    Point point;
    std::size_t index;
    bool midpoint;
  };
  const std::vector<Expected> expected{
      {{50, 100}, 0, false}, {{100, 100}, 0, true}, {{150, 100}, 1, false}, {{175, 150}, 1, true},
      {{200, 200}, 2, false}, {{150, 225}, 2, true}, {{100, 250}, 3, false}, {{75, 175}, 3, true}};
  ASSERT_EQ(editor->handles.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(editor->handles[i].point, expected[i].point) << i;
    EXPECT_EQ(editor->handles[i].index, expected[i].index) << i;
    EXPECT_EQ(editor->handles[i].isMidpoint, expected[i].midpoint) << i;
  }
}

TEST_F(CropEditor, TheEarlierHandleWinsWhereTouchSquaresOverlap) {
  editor->cropVertices = PolygonCropView::rectToPoints({{100, 100}, {20, 20}});
  editor->setNeedsDisplay();
  window->snapshot();
  window->touchDown({106, 101});  // inside corner 0's square and edge 0-1's square
  EXPECT_EQ(editor->resizingHandleIndex, 0u);
  window->touchUp({106, 101});
  EXPECT_FALSE(editor->resizingHandleIndex.has_value());
}

TEST_F(CropEditor, ACornerFollowsTheFingerClampedToTheParent) {
  drag({150, 100}, {{200, 80}, {350, -20}});
  EXPECT_EQ(editor->cropVertices[1], (Point{300, 0}));
  EXPECT_EQ(editor->cropVertices[0], (Point{50, 100}));
}

TEST_F(CropEditor, AnEdgeMovesBothCornersFromItsRecordedPoint) {
  drag({100, 100}, {{100, 115}, {100, 130}});
  EXPECT_EQ(editor->cropVertices[0], (Point{50, 130}));
  EXPECT_EQ(editor->cropVertices[1], (Point{150, 130}));
  EXPECT_EQ(editor->cropVertices[2], (Point{200, 200}));
}

TEST_F(CropEditor, AnEdgeCornerThatWouldLeaveTheParentStaysWhileTheOtherMoves) {
  editor->cropVertices = {{50, 100}, {150, 20}, {200, 200}, {100, 250}};
  editor->setNeedsDisplay();
  window->snapshot();
  // Edge 0-1 has its handle at (100, 60); moving it up by 30 would put corner 1 at y = -10.
  window->touchDown({100, 60});
  window->touchMove({100, 30});
  window->touchUp({100, 30});
  EXPECT_EQ(editor->cropVertices[0], (Point{50, 70}));
  EXPECT_EQ(editor->cropVertices[1], (Point{150, 20}));
}

TEST_F(CropEditor, ATouchThatStartsOffEveryHandleChangesNothing) {
  const auto before = editor->cropVertices;
  drag({250, 350}, {{120, 120}, {10, 10}});
  EXPECT_EQ(editor->cropVertices, before);
  EXPECT_FALSE(editor->resizingHandleIndex.has_value());
}

TEST_F(CropEditor, TwoVerticesDrawHandlesButNoOutline) {
  editor->cropVertices = {{60, 60}, {240, 340}};
  editor->setNeedsDisplay();
  const auto picture = window->snapshot();
  ASSERT_EQ(editor->handles.size(), 4u);
  EXPECT_TRUE(editor->handles[3].isMidpoint);
  EXPECT_EQ(editor->handles[3].index, 1u);
  const auto photo = ui::renderView(*imageView);
  EXPECT_EQ(pixelAt(picture, 150, 200), pixelAt(photo, 150, 200));  // no line between them
  EXPECT_GT(pixelAt(picture, 60, 60 - 12.5).b, 200);  // a handle ring
}

TEST_F(CropEditor, TheRenderedEditorShowsTheOutlineAndCyanHandleRings) {
  drag({200, 200}, {{240, 320}});
  const auto picture = window->snapshot();
  const Rgba white{255, 255, 255, 255};
  EXPECT_TRUE(near(pixelAt(picture, 100, 100), white, 60)) << pixelAt(picture, 100, 100);  // top edge
  EXPECT_TRUE(near(pixelAt(picture, 174.5, 160), white, 60)) << pixelAt(picture, 174.5, 160);  // 150,100 -> 240,320
  for (const auto& h : editor->handles) {
    const Rgba ring = pixelAt(picture, h.point.x, h.point.y - 12.5);
    EXPECT_GT(ring.g, 150) << "handle at (" << h.point.x << ", " << h.point.y << "): " << ring;
    EXPECT_GT(ring.b, 150) << ring;
    EXPECT_LT(ring.r, 120) << ring;
  }
  const auto photo = ui::renderView(*imageView);
  EXPECT_EQ(pixelAt(picture, 44, 106), pixelAt(photo, 44, 106));  // inside corner 0's ring: clear
  EXPECT_TRUE(ui::writePNG(picture, dobrelant::testing::testOutput("crop-polygon-over-photo.png")));
}

}  // namespace
