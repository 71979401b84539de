#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <random>

#include <gtest/gtest.h>

#include "platform/dispatch/MainLoop.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Rendering.h"
#include "tests/support/BoundedChild.h"
#include "tests/support/HangBound.h"
#include "tests/support/SmallFilesystem.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"
#include "tests/ui/Pixels.h"

using namespace dobrelant;
using dobrelant::testing::near;
using dobrelant::testing::pixelAt;
using dobrelant::testing::Rgba;
using graphics::Rect;

namespace {

const Rgba kRed{255, 0, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kWhite{255, 255, 255, 255};
const Rgba kBlack{0, 0, 0, 255};
const Rgba kTransparent{0, 0, 0, 0};

// Two pixels side by side: red on the left, blue on the right.
graphics::Image redBlue(graphics::Orientation orientation) {
  auto bitmap = std::make_shared<graphics::Bitmap>(2, 1);
  const std::uint8_t pixels[] = {0, 0, 255, 255, 255, 0, 0, 255};
  std::copy(std::begin(pixels), std::end(pixels), bitmap->pixels.begin());
  return graphics::Image(bitmap, 1.0, orientation);
}

TEST(Rendering, ImagesAppearUprightByTheirOrientationTag) {
  struct Case {
    graphics::Orientation orientation;
    Rgba top, bottom, left, right;
  };
  using O = graphics::Orientation;
  for (const Case& c : {Case{O::up, {}, {}, kRed, kBlue}, Case{O::down, {}, {}, kBlue, kRed},
                        Case{O::right, kRed, kBlue, {}, {}}, Case{O::left, kBlue, kRed, {}, {}},
                        Case{O::upMirrored, {}, {}, kBlue, kRed}}) {
    const auto image = redBlue(c.orientation);
    auto view = ui::View::make<ui::ImageView>(Rect{{0, 0}, image.size()});
    view->setImage(image);
    const auto picture = ui::renderView(*view, 10);
    if (image.swapsAxes()) {
      EXPECT_EQ(pixelAt(picture, 0.5, 0.2), c.top) << static_cast<int>(c.orientation);
      EXPECT_EQ(pixelAt(picture, 0.5, 1.8), c.bottom) << static_cast<int>(c.orientation);
    } else {
      EXPECT_EQ(pixelAt(picture, 0.2, 0.5), c.left) << static_cast<int>(c.orientation);
      EXPECT_EQ(pixelAt(picture, 1.8, 0.5), c.right) << static_cast<int>(c.orientation);
    }
  }
}

TEST(Rendering, AspectFitLeavesBarsAndFillCovers) {
  EXPECT_EQ(ui::imageRectForContentMode(ui::ContentMode::scaleAspectFit, {200, 100}, {{0, 0}, {100, 100}}),
            (Rect{{0, 25}, {100, 50}}));
  EXPECT_EQ(ui::imageRectForContentMode(ui::ContentMode::scaleAspectFill, {200, 100}, {{0, 0}, {100, 100}}),
            (Rect{{-50, 0}, {200, 100}}));
  EXPECT_EQ(ui::imageRectForContentMode(ui::ContentMode::scaleToFill, {200, 100}, {{5, 5}, {10, 10}}),
            (Rect{{5, 5}, {10, 10}}));
}

TEST(Rendering, LayersDrawBackgroundCornersBordersAndClipping) {
  auto view = ui::View::make(Rect{{0, 0}, {100, 100}});
  view->setBackgroundColor(graphics::Color{1, 0, 0, 1});
  view->layer().cornerRadius = 30;
  view->layer().borderWidth = 4;
  view->layer().borderColor = graphics::Color::white();
  view->setClipsToBounds(true);
  auto child = ui::View::make(Rect{{50, 50}, {100, 100}});
  child->setBackgroundColor(graphics::Color{0, 0, 1, 1});
  view->addSubview(child);
  const auto picture = ui::renderView(*view);
  EXPECT_EQ(pixelAt(picture, 1, 1), kTransparent);  // outside the rounded corner
  EXPECT_EQ(pixelAt(picture, 30, 30), kRed);
  EXPECT_EQ(pixelAt(picture, 50, 1), kWhite);       // border, drawn over everything
  EXPECT_EQ(pixelAt(picture, 70, 70), kBlue);       // the child, clipped to the rounded box
  EXPECT_EQ(pixelAt(picture, 98.5, 98.5), kTransparent);
}

TEST(Rendering, HiddenViewsAreSkippedAndAlphaBlends) {
  auto view = ui::View::make(Rect{{0, 0}, {20, 20}});
  view->setBackgroundColor(graphics::Color::black());
  auto hidden = ui::View::make(Rect{{0, 0}, {10, 20}});
  hidden->setBackgroundColor(graphics::Color::white());
  hidden->setHidden(true);
  auto faint = ui::View::make(Rect{{10, 0}, {10, 20}});
  faint->setBackgroundColor(graphics::Color::white());
  faint->setAlpha(0.5);
  view->addSubview(hidden);
  view->addSubview(faint);
  const auto picture = ui::renderView(*view);
  EXPECT_EQ(pixelAt(picture, 5, 5), kBlack);
  EXPECT_TRUE(near(pixelAt(picture, 15, 5), Rgba{128, 128, 128, 255}, 2)) << pixelAt(picture, 15, 5);
}

TEST(Rendering, ShapeLayersFillAndStrokeTheirPaths) {
  auto view = ui::View::make(Rect{{0, 0}, {100, 100}});
  auto shape = std::make_shared<ui::ShapeLayer>();
  shape->frame = {{0, 0}, {100, 100}};
  shape->path = ui::Path::polygon({{10, 10}, {90, 10}, {90, 90}, {10, 90}});
  shape->fillColor = graphics::Color::clear();
  shape->strokeColor = graphics::Color{1, 0, 0, 0.6};
  shape->lineWidth = 2;
  view->layer().addSublayer(shape);
  const auto picture = ui::renderView(*view);
  EXPECT_TRUE(near(pixelAt(picture, 50, 10), Rgba{153, 0, 0, 153}, 2)) << pixelAt(picture, 50, 10);
  EXPECT_EQ(pixelAt(picture, 50, 50), kTransparent);
}

TEST(Rendering, LabelsSetTheirTextInsideTheirBounds) {
  auto label = ui::View::make<ui::Label>(Rect{{0, 0}, {200, 40}});
  label->setBackgroundColor(graphics::Color::black());
  label->setTextColor(graphics::Color::white());
  label->setTextAlignment(ui::TextAlignment::center);
  label->setText("Completed");
  const auto picture = ui::renderView(*label);
  int lit = 0;
  int litAtEdges = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 200; ++x) {
      const bool on = pixelAt(picture, x, y).r > 128;
      lit += on;
      if (on && (x < 40 || x > 160)) ++litAtEdges;  // centred text leaves the sides dark
    }
  }
  EXPECT_GT(lit, 80);
  EXPECT_EQ(litAtEdges, 0);
  const auto fits = label->sizeThatFits({1000, 1000});
  EXPECT_GT(fits.width, 60);
  EXPECT_LT(fits.width, 140);
}

TEST(Rendering, SystemButtonsTintTheirTemplateImages) {
  auto bitmap = std::make_shared<graphics::Bitmap>(10, 10);
  std::fill(bitmap->pixels.begin(), bitmap->pixels.end(), 255);  // opaque white
  auto button = ui::View::make<ui::Button>(ui::Button::Type::system, Rect{{0, 0}, {10, 10}});
  button->setImage(graphics::Image(bitmap));
  button->setTintColor(graphics::Color{0, 1, 0, 1});
  EXPECT_EQ(pixelAt(ui::renderView(*button), 5, 5), (Rgba{0, 255, 0, 255}));
}

TEST(Rendering, ScreenshotsRoundTripThroughPNG) {
  dobrelant::testing::TempDir dir;
  auto view = ui::View::make<ui::ImageView>(Rect{{0, 0}, {1, 2}});
  view->setImage(redBlue(graphics::Orientation::right));
  const auto picture = ui::renderView(*view, 4);
  ASSERT_TRUE(ui::writePNG(picture, dir / "shot.png"));
  auto back = graphics::loadImageFile(dir / "shot.png", 4);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->size(), (graphics::Size{1, 2}));
  EXPECT_EQ(pixelAt(*back, 0.5, 0.2), kRed);
  EXPECT_EQ(pixelAt(*back, 0.5, 1.8), kBlue);
  EXPECT_FALSE(ui::writePNG(graphics::Image(), dir / "empty.png"));
}

// The system would take the path only up to the NUL and write the picture at a shorter name.
TEST(Rendering, WritePNGRefusesAPathHoldingANulByteAndWritesNothing) {
  dobrelant::testing::TempDir dir;
  const auto picture = ui::renderView(*ui::View::make<ui::ImageView>(Rect{{0, 0}, {1, 2}}), 1);
  EXPECT_FALSE(ui::writePNG(picture, dir / (std::string("a") + std::string(1, '\0') + "b.png")));
  EXPECT_TRUE(dobrelant::testing::folderEntries(dir.path()).empty());
  EXPECT_TRUE(ui::writePNG(picture, dir / "ab.png"));
}

std::string contentOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A picture of noise, whose PNG is about as large as its pixels.
graphics::Image noise(int width, int height) {
  auto bitmap = std::make_shared<graphics::Bitmap>(width, height);
  std::mt19937 random(7);
  for (auto& byte : bitmap->pixels) byte = static_cast<std::uint8_t>(random());
  return graphics::Image(bitmap);
}

// Opening a FIFO to write waits for a reader for ever; each write runs in a child stopped at a
// deadline far beyond a refusal.
TEST(Rendering, WritePNGRefusesAFifoAndALinkToOneAtOnce) {
  dobrelant::testing::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo.png").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir / "fifo.png", dir / "link.png");
  const auto picture = noise(4, 4);
  for (const char* name : {"fifo.png", "link.png"}) {
    SCOPED_TRACE(name);
    const auto outcome = dobrelant::testing::runBoundedChild(
        [&] { return ui::writePNG(picture, dir / name) ? 1 : 0; }, dobrelant::testing::hangBound(),
        std::size_t{1} << 30);
    EXPECT_TRUE(outcome.exitedWith(0)) << dobrelant::testing::describe(outcome);
  }
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo.png"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.png"));
}

// A screenshot that does not fit leaves the one before it whole, under its name and its links.
TEST(Rendering, WritePNGOnAFullDiskKeepsTheOldPicture) {
  const dobrelant::testing::SmallFilesystem disk(64 * 1024);
  const auto old = disk / "shot.png";
  ASSERT_TRUE(ui::writePNG(noise(8, 8), old));
  const std::string before = contentOf(old);
  std::filesystem::create_hard_link(old, disk / "linked.png");
  EXPECT_FALSE(ui::writePNG(noise(200, 200), old));
  EXPECT_TRUE(contentOf(old) == before);
  EXPECT_TRUE(contentOf(disk / "linked.png") == before);
  ASSERT_TRUE(graphics::loadImageFile(old, 1));
  EXPECT_EQ(graphics::loadImageFile(old, 1)->size(), (graphics::Size{8, 8}));
}

TEST(Rendering, WritePNGReplacesAnEarlierPicture) {
  dobrelant::testing::TempDir dir;
  ASSERT_TRUE(ui::writePNG(noise(8, 8), dir / "shot.png"));
  ASSERT_TRUE(ui::writePNG(noise(3, 5), dir / "shot.png"));
  const auto back = graphics::loadImageFile(dir / "shot.png", 1);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->size(), (graphics::Size{3, 5}));
  EXPECT_EQ(dobrelant::testing::folderEntries(dir.path()).size(), 1U);
}

}  // namespace
