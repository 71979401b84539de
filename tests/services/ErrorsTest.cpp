#include <gtest/gtest.h>

#include "services/core/FaceHelperException.h"
#include "services/core/ImgException.h"

namespace dobrelant::services {
namespace {

TEST(ErrorsTest, ImgExceptionReportsItsOwnCodeAndDescription) {
  const ImgException resize(ImgException::BITMAP_RESIZE_ERROR, "Error resize bitmap DL_ImageHelper");
  const ImgException file(ImgException::CREATE_FILE_ERROR, "Error Saving JPEG file in DL_ImageHelper");
  EXPECT_EQ(file.GetDesription(), "Dobrelant - -100 - Error Saving JPEG file in DL_ImageHelper");
  EXPECT_EQ(resize.GetDesription(), "Dobrelant - -106 - Error resize bitmap DL_ImageHelper");
  EXPECT_STREQ(resize.what(), "Dobrelant - -106 - Error resize bitmap DL_ImageHelper");
  EXPECT_EQ(ImgException().GetDesription(), "Dobrelant - 0 - ");
  const auto platform = resize.platformError();
  EXPECT_EQ(platform.code, -106);
  EXPECT_EQ(platform.description, "Error resize bitmap DL_ImageHelper");
}

TEST(ErrorsTest, FaceHelperExceptionReflectsChangedFields) {
  FaceHelperException error(FaceHelperException::MODEL_FILE_ERROR, "Failed to load Norvelta_GEN_NONQ file");
  EXPECT_EQ(error.GetDesription(), "Dobrelant - -200 - Failed to load Norvelta_GEN_NONQ file");
  error.code = FaceHelperException::INFERENCE_ERROR;
  error.Description = "";
  EXPECT_EQ(error.GetDesription(), "Dobrelant - -202 - ");
}

TEST(ErrorsTest, CodesArePublishedAsDocumented) {
  const std::int64_t imgCodes[] = {ImgException::CREATE_FILE_ERROR,    ImgException::IMAGE_ROTATION_ERROR,
                                   ImgException::LOAD_TO_BUFFER_ERROR, ImgException::DELETE_FILE_ERROR,
                                   ImgException::GET_ROTATION_ERROR,   ImgException::ROTATE_BITMAP_ERROR,
                                   ImgException::BITMAP_RESIZE_ERROR,  ImgException::CAMERA_HELPER_ERROR,
                                   ImgException::LOG_CREATION_ERROR,   ImgException::IMAGE_COMPRESSION_ERROR};
  for (std::int64_t i = 0; i < 10; ++i) EXPECT_EQ(imgCodes[i], -100 - i);
  EXPECT_EQ(FaceHelperException::MODEL_FILE_ERROR, -200);
  EXPECT_EQ(FaceHelperException::INITIALIZATION_ERROR, -201);
  EXPECT_EQ(FaceHelperException::INFERENCE_ERROR, -202);
  EXPECT_EQ(FaceHelperException::ILLEGAL_ARGUMENT, -203);
}

}  // namespace
}  // namespace dobrelant::services
