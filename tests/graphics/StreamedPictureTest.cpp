#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/graphics/ImageRenderer.h"
#include "platform/graphics/StreamedPicture.h"
#include "tests/graphics/TestImages.h"

namespace dobrelant::graphics {
namespace {

// Every pixel different, so any shift in where a band samples the photo shows.
std::shared_ptr<const Bitmap> noise(int width, int height) {
  auto bitmap = std::make_shared<Bitmap>(width, height);
  std::mt19937 random(11);
  std::uniform_int_distribution<int> value(0, 255);
  for (std::uint8_t& byte : bitmap->pixels) byte = static_cast<std::uint8_t>(value(random));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) bitmap->row(y)[x * 4 + 3] = 255;
  }
  return bitmap;
}

// Hands out the rows of a bitmap in order, as a decoder does, and remembers how it was asked.
struct RowFeed {
  std::shared_ptr<const Bitmap> photo;
  int next = 0;
  int largestRead = 0;
  bool inOrder = true;

  StreamedPicture::RowSource source() {
    return [this](Bitmap& rows, int first, int count) {
      inOrder = inOrder && count > 0 && first >= 0 && first + count <= rows.height && next + count <= photo->height;
      if (!inOrder) return false;
      for (int y = 0; y < count; ++y) std::copy_n(photo->row(next + y), photo->width * 4, rows.row(first + y));
      next += count;
      largestRead = std::max(largestRead, count);
      return true;
    };
  }
};

struct PageCase {
  const char* name;
  int photoWidth, photoHeight;
  Size page;      // points; the photo is fitted and centred
  double scale;   // renderer scale
  bool padded;    // white page, as the padded resize mode draws
  Orientation orientation = Orientation::up;  // the photo's turn; its rows arrive as stored
};

using PictureDrawing = std::function<void(RendererContext&, const Rect&)>;

class StreamedPictureDrawing : public ::testing::TestWithParam<PageCase> {
 protected:
  // The page: the photo fitted and centred, as the page road draws it.
  static std::function<void(RendererContext&)> pageOf(const PageCase& c, Size photo, const PictureDrawing& picture) {
    return [=](RendererContext& context) {
      if (c.padded) context.fill({{0, 0}, c.page}, Color::white());
      const double fit = std::min(c.page.width / photo.width, c.page.height / photo.height);
      const Size drawn{photo.width * fit, photo.height * fit};
      picture(context, {{(c.page.width - drawn.width) / 2, (c.page.height - drawn.height) / 2}, drawn});
    };
  }
};

// Drawn a band at a time from rows as they arrive (across the stored rows of a turned photo), the
// page has the pixels of the whole photo's drawing, within the bound that bands of a whole photo
// keep (the rounding of Cairo's fixed-point transform), and the photo was read once, top to bottom,
// never more than a few bands of it at once.
TEST_P(StreamedPictureDrawing, DrawsThePageOfTheWholePhotoWhileHoldingAFewRows) {
  const PageCase& c = GetParam();
  RowFeed feed{noise(c.photoWidth, c.photoHeight)};
  StreamedPicture picture(c.photoWidth, c.photoHeight, 1, c.orientation, feed.source());
  const Image photo(feed.photo, 1, c.orientation);
  const ImageRenderer renderer(c.page, {.scale = c.scale});
  const Image whole = renderer.image(pageOf(c, photo.size(), [&](RendererContext& context, const Rect& rect) {
    context.draw(photo, rect);
  }));
  const auto streamed = pageOf(c, picture.size(), [&](RendererContext& context, const Rect& rect) {
    picture.draw(context, rect);
  });
  Bitmap joined(renderer.pixelWidth(), renderer.pixelHeight());
  if (c.orientation == Orientation::up) {
    int next = 0;
    ASSERT_TRUE(renderer.bands(streamed, [&](const Bitmap& band, int rows) {
      for (int y = 0; y < rows; ++y) std::copy_n(band.row(y), band.width * 4, joined.row(next + y));
      next += rows;
      return true;
    }));
  } else {
    const Image upright = renderer.imageAcross(c.orientation, streamed);
    ASSERT_FALSE(upright.empty());
    joined = *upright.bitmap();
  }
  EXPECT_FALSE(picture.failed());
  EXPECT_TRUE(feed.inOrder);
  EXPECT_EQ(feed.next, c.photoHeight);
  EXPECT_LT(feed.largestRead, c.photoHeight / 3);
  ASSERT_EQ(whole.pixelWidth(), joined.width);
  ASSERT_EQ(whole.pixelHeight(), joined.height);
  const auto difference = test::differenceOf(*whole.bitmap(), joined);
  EXPECT_LE(difference.largest, 4);
  EXPECT_LT(difference.mean, 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, StreamedPictureDrawing,
    ::testing::Values(PageCase{"portrait_shrunk_bilinear", 189, 252, {165, 233}, 1, false},
                      PageCase{"landscape_shrunk_bilinear", 252, 189, {165, 233}, 1, false},
                      PageCase{"padded_page", 189, 252, {165, 233}, 1, true},
                      PageCase{"shrunk_five_times", 200, 1200, {40, 240}, 1, false},
                      PageCase{"enlarged_at_twice_the_scale", 100, 140, {165, 233}, 2, true},
                      PageCase{"turned_right", 252, 189, {165, 233}, 1, false, Orientation::right},
                      PageCase{"turned_left_padded", 252, 189, {165, 233}, 1, true, Orientation::left},
                      PageCase{"upside_down", 189, 252, {165, 233}, 1, false, Orientation::down},
                      PageCase{"mirrored", 189, 252, {165, 233}, 1, false, Orientation::upMirrored},
                      PageCase{"turned_right_mirrored_enlarged", 140, 100, {165, 233}, 2, true,
                               Orientation::rightMirrored},
                      PageCase{"turned_left_mirrored_shrunk", 200, 1200, {240, 40}, 1, false,
                               Orientation::leftMirrored},
                      PageCase{"upside_down_mirrored", 189, 252, {165, 233}, 1, true, Orientation::downMirrored}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StreamedPictureFailure, ASourceThatFailsStopsTheDrawingAndMarksThePicture) {
  int calls = 0;
  StreamedPicture picture(50, 400, 1, Orientation::up, [&](Bitmap&, int, int) {
    ++calls;
    return false;
  });
  const ImageRenderer renderer({50, 400}, {.scale = 1});
  EXPECT_TRUE(renderer.bands([&](RendererContext& context) { picture.draw(context, {{0, 0}, {50, 400}}); },
                             [](const Bitmap&, int) { return true; }));
  EXPECT_TRUE(picture.failed());
  EXPECT_EQ(calls, 1);
}

// Rows already passed cannot come back: a second drawing from the top is refused, not drawn from
// rows that hold other parts of the photo.
TEST(StreamedPictureFailure, ADrawingAboveTheRowsPassedIsRefused) {
  RowFeed feed{noise(40, 300)};
  StreamedPicture picture(40, 300, 1, Orientation::up, feed.source());
  const ImageRenderer renderer({40, 300}, {.scale = 1});
  const auto draw = [&](RendererContext& context) { picture.draw(context, {{0, 0}, {40, 300}}); };
  EXPECT_TRUE(renderer.bands(draw, [](const Bitmap&, int) { return true; }));
  EXPECT_FALSE(picture.failed());
  EXPECT_TRUE(renderer.bands(draw, [](const Bitmap&, int) { return true; }));
  EXPECT_TRUE(picture.failed());
}

}  // namespace
}  // namespace dobrelant::graphics
