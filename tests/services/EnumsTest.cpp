#include <gtest/gtest.h>

#include <functional>

#include "services/core/Enums.h"

namespace dobrelant::services {
namespace {

TEST(EnumsTest, RawValuesAreTheFixedIntegers) {
  EXPECT_EQ(rawValue(CaptureModes::ownCamera), 1);
  EXPECT_EQ(rawValue(CaptureModes::photoLibrary), 3);
  EXPECT_EQ(rawValue(ColorModes::color), 1);
  EXPECT_EQ(rawValue(ColorModes::grayScale), 2);
  EXPECT_EQ(rawValue(CroppingType::liveDetection), 2);
  EXPECT_EQ(rawValue(CompressFormat::png), 1);
  EXPECT_EQ(rawValue(ImageQuality::compressedDocument), 2);
  EXPECT_EQ(rawValue(ImageOrientation::rightMirrored), 7);
  EXPECT_EQ(rawValue(LayoutType::a4), 4);
  EXPECT_EQ(rawValue(LayoutType::undefinedSize), 8);
  EXPECT_EQ(rawValue(LayoutType::custom), 9);
  EXPECT_EQ(rawValue(DPI::dpi600), 5);
  EXPECT_EQ(rawValue(ResizeMode::aspectFitPadded), 2);
  EXPECT_EQ(rawValue(ConversionType::conversion2), 2);
  EXPECT_EQ(rawValue(ImageSaveOptions::saveOption1), 1);
}

TEST(EnumsTest, FromRawValueAcceptsExactlyTheNamedCases) {
  EXPECT_EQ(fromRawValue<CaptureModes>(0), std::nullopt);
  EXPECT_EQ(fromRawValue<CaptureModes>(4), std::nullopt);
  EXPECT_EQ(fromRawValue<CaptureModes>(2), CaptureModes::systemCamera);
  EXPECT_EQ(fromRawValue<ColorModes>(0), std::nullopt);
  EXPECT_EQ(fromRawValue<ColorModes>(3), std::nullopt);
  EXPECT_EQ(fromRawValue<ImageOrientation>(8), std::nullopt);
  EXPECT_EQ(fromRawValue<DPI>(6), std::nullopt);
  EXPECT_EQ(fromRawValue<LayoutType>(10), std::nullopt);
  EXPECT_EQ(fromRawValue<LayoutType>(8), LayoutType::undefinedSize);
  EXPECT_EQ(fromRawValue<CompressFormat>(2), std::nullopt);
  EXPECT_EQ(fromRawValue<ResizeMode>(3), std::nullopt);
  EXPECT_EQ(fromRawValue<CroppingType>(-1), std::nullopt);
  EXPECT_EQ(fromRawValue<ImageQuality>(-1), std::nullopt);
  EXPECT_EQ(fromRawValue<ConversionType>(-1), std::nullopt);
  EXPECT_EQ(fromRawValue<ImageSaveOptions>(-1), std::nullopt);
  EXPECT_EQ(fromRawValue<CaptureModes>(-1), std::nullopt);
  EXPECT_EQ(fromRawValue<DPI>(-1), std::nullopt);
}

TEST(EnumsTest, EqualValuesHashEqually) {
  const std::hash<DPI> hash;
  EXPECT_EQ(static_cast<DPI>(3), DPI::dpi300);
  EXPECT_EQ(hash(static_cast<DPI>(3)), hash(DPI::dpi300));
  EXPECT_NE(DPI::dpi300, DPI::dpi500);
}

}  // namespace
}  // namespace dobrelant::services
