#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <utility>

#include "native/bridge/IImageHelper.h"
#include "platform/runtime/MessageTable.h"
#include "services/core/Config.h"
#include "services/imghelper/ImgHelper.h"
#include "tests/services/ServiceTest.h"

namespace dobrelant::services {
namespace {

using Integer = std::int64_t;

class ImgHelperSettingsTest : public testing::ServiceTest {
 protected:
  ImgHelper& helper = ImgHelper::shared();
  const runtime::MessageTable& messages = ImgHelper::messages();

  template <typename Signature, typename... Args>
  decltype(auto) send(const char* name, Args&&... args) {
    const auto* entry = messages.find<Signature>(name);
    EXPECT_NE(entry, nullptr) << name;
    return (*entry)(std::forward<Args>(args)...);
  }
};

TEST_F(ImgHelperSettingsTest, FreshSharedInstanceReportsTheDefaults) {
  EXPECT_EQ(&ImgHelper::GetInstance(), &helper);
  EXPECT_EQ(helper.GetDPI(), DPI::dpi200);
  EXPECT_EQ(helper.GetPageLayout(), LayoutType::a4);
  EXPECT_EQ(helper.GetImageQuality(), ImageQuality::documentQuality);
  EXPECT_EQ(helper.GetJPEGQuality(), 40);
  EXPECT_EQ(helper.GetConversionType(), ConversionType::conversion0);
  EXPECT_EQ(helper.GetThumbnailWidth(), 88);
  EXPECT_EQ(helper.GetThumbnailHeight(), 88);
  EXPECT_EQ(helper.Tag(), "DL_ImageHelper");
  EXPECT_EQ(helper.CurrentImageResizeMode(), 1);
  EXPECT_FALSE(helper.CheckParentPath());
  EXPECT_TRUE(helper.AutoCreateThumbNail());
  EXPECT_FALSE(helper.AppIdentifier().empty());
  EXPECT_EQ(ImgHelper::LastError(), "");
}

TEST_F(ImgHelperSettingsTest, ResolutionGoesDownAsIndexAndComesBackAsEnumeration) {
  helper.SetDPI(DPI::dpi300);
  EXPECT_EQ(helper.GetDPI(), DPI::dpi300);
  // The native setting takes indexes 0 to 5, so 300 itself would have been refused.
  EXPECT_EQ(ImageHelper_GetDPI(native::IImageHelper::handle()), 300);
  EXPECT_EQ(ImageHelper_GetRequiredWidth(native::IImageHelper::handle()), 2480);
}

TEST_F(ImgHelperSettingsTest, CustomLayoutInPixelsKeepsItsPixelsAtTheSameResolution) {
  helper.SetCustomLayOutInPixels(1654, 2339);
  EXPECT_EQ(helper.GetPageLayout(), LayoutType::custom);
  EXPECT_DOUBLE_EQ(helper.GetCustomWidth(), 8.27);
  EXPECT_DOUBLE_EQ(helper.GetCustomHeight(), 11.695);
  EXPECT_EQ(helper.GetRequiredWidth(), 1654);
  EXPECT_EQ(helper.GetRequiredHeight(), 2339);
  helper.SetDPI(DPI::dpi100);
  EXPECT_EQ(helper.GetRequiredWidth(), 827);
}

TEST_F(ImgHelperSettingsTest, CustomWidthAloneWaitsForTheCustomLayout) {
  helper.SetCustomWidth(5);
  helper.SetCustomHeight(5);
  EXPECT_EQ(helper.GetPageLayout(), LayoutType::a4);
  EXPECT_EQ(helper.GetRequiredWidth(), 1653);
  helper.SetPageLayout(LayoutType::custom);
  EXPECT_EQ(helper.GetRequiredWidth(), 1000);
  helper.SetCustomLayOut(2, 3);
  EXPECT_EQ(helper.GetRequiredWidth(), 400);
  EXPECT_EQ(helper.GetRequiredHeight(), 600);
}

// A custom page with a side that cannot be a size is refused whole: the layout and both sides
// stay as they were, and so does the page in pixels.
TEST_F(ImgHelperSettingsTest, CustomLayoutWithASideThatCannotBeASizeIsRefusedWhole) {
  constexpr double infinity = std::numeric_limits<double>::infinity();
  const std::pair<const char*, std::function<void(ImgHelper&)>> cases[] = {
      {"-5 x 3 inches", [](ImgHelper& h) { h.SetCustomLayOut(-5, 3); }},
      {"3 x NaN inches", [](ImgHelper& h) { h.SetCustomLayOut(3, std::nan("")); }},
      {"-inf x 2 inches", [](ImgHelper& h) { h.SetCustomLayOut(-infinity, 2); }},
      {"3 x +inf inches", [](ImgHelper& h) { h.SetCustomLayOut(3, infinity); }},
      {"-100 x 300 pixels", [](ImgHelper& h) { h.SetCustomLayOutInPixels(-100, 300); }},
      {"a width of -5 alone", [](ImgHelper& h) { h.SetCustomWidth(-5); }},
      {"a height of NaN alone", [](ImgHelper& h) { h.SetCustomHeight(std::nan("")); }},
  };
  for (const auto& [name, set] : cases) {
    SCOPED_TRACE(name);
    testing::ServiceTest::SetUp();
    helper.SetCustomWidth(2);
    helper.SetCustomHeight(4);
    set(helper);
    EXPECT_EQ(helper.GetPageLayout(), LayoutType::a4);
    EXPECT_EQ(helper.GetCustomWidth(), 2);
    EXPECT_EQ(helper.GetCustomHeight(), 4);
    EXPECT_EQ(helper.GetRequiredWidth(), 1653);
    EXPECT_EQ(helper.GetRequiredHeight(), 2338);
  }
}

TEST_F(ImgHelperSettingsTest, UndefinedSizeLayoutGivesTheA4Page) {
  helper.SetPageLayout(LayoutType::undefinedSize);
  EXPECT_EQ(helper.GetPageLayout(), LayoutType::undefinedSize);
  EXPECT_EQ(helper.GetRequiredWidth(), 1653);
  EXPECT_EQ(helper.GetRequiredHeight(), 2338);
}

TEST_F(ImgHelperSettingsTest, CurrentImageQualityIsNamed) {
  const std::pair<ImageQuality, const char*> cases[] = {{ImageQuality::photoQuality, "Photo_Quality"},
                                                        {ImageQuality::documentQuality, "Document_Quality"},
                                                        {ImageQuality::compressedDocument, "Compressed_Document"}};
  for (const auto& [quality, name] : cases) {
    helper.SetImageQuality(quality);
    EXPECT_EQ(helper.GetCurrentImageQuality(), name);
  }
}

TEST_F(ImgHelperSettingsTest, StoredOnlySettingsRoundTrip) {
  helper.SetMaxSize(4096);
  helper.SetThumbnailHeight(120);
  helper.setThumbnailWidth(90);
  helper.SetConversionType(ConversionType::conversion2);
  EXPECT_EQ(helper.GetMaxSize(), 4096);
  EXPECT_EQ(helper.GetThumbnailHeight(), 120);
  EXPECT_EQ(helper.GetThumbnailWidth(), 90);
  EXPECT_EQ(helper.GetConversionType(), ConversionType::conversion2);
  EXPECT_FLOAT_EQ(helper.GetSamplingSize(2000, 2000, 1000, 1000), 50.0f);
}

TEST_F(ImgHelperSettingsTest, DpiPairMapsEachValueAndFallsBackWithAMessage) {
  EXPECT_EQ(helper.dpiPairValues(0, 5), std::make_pair(100, 600));
  EXPECT_EQ(ImgHelper::LastError(), "");
  EXPECT_EQ(helper.dpiPairValues(7, 2), std::make_pair(200, 200));
  EXPECT_EQ(ImgHelper::LastError(), "Invalid DPI Value - Using Default Value");
  EXPECT_EQ(Config::CaptureSupport::LastLogInfo(), "Invalid DPI Value - Using Default Value");
}

TEST_F(ImgHelperSettingsTest, MessageEntriesPassPlainIntegersAndRefuseWhatCannotFit) {
  send<void(ImgHelper&, Integer)>("SetImageQuality:", helper, Integer{2});
  EXPECT_EQ(send<Integer(ImgHelper&)>("GetImageQuality", helper), 2);
  send<void(ImgHelper&, Integer)>("SetImageQuality:", helper, Integer{5});                // natively rejected
  send<void(ImgHelper&, Integer)>("SetImageQuality:", helper, Integer{(1LL << 32) + 1});  // would wrap to 1
  EXPECT_EQ(helper.GetImageQuality(), ImageQuality::compressedDocument);
  send<void(ImgHelper&, Integer)>("SetDpi:", helper, Integer{4});
  EXPECT_EQ(send<Integer(ImgHelper&)>("GetDPI", helper), 4);
  send<void(ImgHelper&, Integer)>("SetMaxSize:", helper, Integer{1LL << 40});
  EXPECT_EQ(send<Integer(ImgHelper&)>("GetMaxSize", helper), 0);
  send<void(ImgHelper&, Integer)>("SetResizeModeWithMode:", helper, Integer{5});
  EXPECT_EQ(helper.CurrentImageResizeMode(), 5);
  EXPECT_EQ((send<std::optional<std::string>(ImgHelper&)>("GetCurrentImageQuality", helper)), "Compressed_Document");
  EXPECT_FLOAT_EQ((send<float(ImgHelper&, Integer, Integer, Integer, Integer)>(
                      "GetSamplingSize::::", helper, Integer{4000}, Integer{3000}, Integer{2338}, Integer{1653})),
                  41.55f);
}

TEST_F(ImgHelperSettingsTest, ClassLevelEntriesReachTheSharedInstanceAndLastError) {
  EXPECT_EQ(&send<ImgHelper&()>("shared"), &helper);
  send<void(std::string_view)>("setLastError:", std::string_view("boom"));
  EXPECT_EQ(send<std::string()>("LastError"), "boom");
}

TEST_F(ImgHelperSettingsTest, AnotherInstanceReplacesTheNativeSettingsAndClearsLastError) {
  helper.SetDPI(DPI::dpi600);
  ImgHelper::setLastError("old failure");
  const auto other = send<std::shared_ptr<ImgHelper>()>("new");
  ASSERT_NE(other.get(), &helper);
  EXPECT_EQ(helper.GetDPI(), DPI::dpi200);
  EXPECT_EQ(other->GetThumbnailWidth(), 88);
  EXPECT_EQ(ImgHelper::LastError(), "");
}

}  // namespace
}  // namespace dobrelant::services
