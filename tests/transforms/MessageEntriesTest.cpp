#include <gtest/gtest.h>

#include "platform/runtime/MessageTable.h"
#include "services/imghelper/ImgHelper.h"
#include "tests/transforms/Pictures.h"

namespace dobrelant::services {
namespace {

using graphics::Image;
using Rotate = std::optional<Image>(ImgHelper&, const Image&, std::int64_t, runtime::ErrorOut);
using Load = std::optional<Image>(ImgHelper&, const std::string&, std::int64_t, std::int64_t, runtime::ErrorOut);

class MessageEntries : public ::testing::Test {
 protected:
  void SetUp() override { helper.setTag("[entry]"); }
  ImgHelper& helper = ImgHelper::shared();
  const runtime::MessageTable& table = ImgHelper::messages();
  Image picture = testing::pictureWithBlock(40, 20, 0, 0, 6);
};

TEST_F(MessageEntries, RotateBitmapTurnsOrStoresTheError) {
  const auto* rotate = table.find<Rotate>("RotateBitmap:::");
  ASSERT_NE(rotate, nullptr);
  const auto turned = (*rotate)(helper, picture, 3, nullptr);
  ASSERT_TRUE(turned);
  EXPECT_EQ(turned->pixelWidth(), 20);

  foundation::PlatformError error;
  EXPECT_FALSE((*rotate)(helper, picture, 9, &error));
  EXPECT_EQ(error.domain, "DobrelantSDK.ImgException");
  EXPECT_EQ(error.code, ImgException::ROTATE_BITMAP_ERROR);
  EXPECT_EQ(error.description, "Error rotating bitmap [entry]");
  EXPECT_FALSE((*rotate)(helper, picture, -1, nullptr));  // no place for the error: none stored
}

TEST_F(MessageEntries, LoadImageStoresTheLoadingError) {
  const auto* load = table.find<Load>("LoadImageWithInputURI:reqHeight:reqWidth:error:");
  ASSERT_NE(load, nullptr);
  foundation::PlatformError error;
  EXPECT_FALSE((*load)(helper, "/nonexistent/photo.jpg", 10, 10, &error));
  EXPECT_EQ(error.code, ImgException::LOAD_TO_BUFFER_ERROR);
  EXPECT_EQ(error.description, "Input File Not found [entry]");
}

TEST_F(MessageEntries, TransformsWithoutErrorsAnswerTheirResult) {
  const auto* crop = table.find<Image(ImgHelper&, const Image&, std::int64_t, std::int64_t, std::int64_t, std::int64_t)>(
      "cropImage:left:top:right:bottom:");
  const auto* combine = table.find<Image(ImgHelper&, const Image&, const Image&)>("CombineBitmaps::");
  const auto* grey = table.find<std::optional<Image>(ImgHelper&, const std::optional<Image>&)>("ConvertToGrayScale:");
  ASSERT_TRUE(crop && combine && grey);
  EXPECT_EQ((*crop)(helper, picture, 0, 0, 10, 5).pixelWidth(), 10);
  EXPECT_EQ((*combine)(helper, picture, picture).pixelHeight(), 40);
  EXPECT_FALSE((*grey)(helper, std::nullopt));
  EXPECT_TRUE((*grey)(helper, picture));
  EXPECT_TRUE(table.responds("GetThumbnail:::::"));
  EXPECT_TRUE(table.responds("CompressAndGetThumbnail:outputURI:err:"));
}

}  // namespace
}  // namespace dobrelant::services
