#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/capture/CaptureSession.h"
#include "platform/capture/MetadataOutput.h"
#include "platform/capture/VideoPreviewLayer.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/graphics/Orientation.h"
#include "tests/capture/CodeScenes.h"
#include "tests/support/HangBound.h"

using namespace dobrelant;
using namespace std::chrono_literals;
using capture::MachineReadableCodeObject;
using capture::MetadataObjectType;

namespace {

const std::vector<MetadataObjectType> kAll{MetadataObjectType::qr, MetadataObjectType::code128,
                                           MetadataObjectType::ean13, MetadataObjectType::ean8};

// Sensor pixels of a back camera looking at the picture.
graphics::Bitmap sensorPixels(const graphics::Image& picture) {
  return *dobrelant::testing::cameraShowing(picture)->captureFrame();
}

TEST(CodeReading, ReadsTheFourCodeTypesWithTextAndCorners) {
  struct Case {
    std::string format;
    std::string text;
    MetadataObjectType type;
    graphics::Rect where;
  };
  for (const Case& c : {Case{"QRCode", "https://example.org/page?id=42", MetadataObjectType::qr, {{100, 200}, {300, 300}}},
                        Case{"Code128", "DOBRELANT-128", MetadataObjectType::code128, {{50, 300}, {500, 150}}},
                        Case{"EAN-13", "5901234123457", MetadataObjectType::ean13, {{100, 300}, {400, 150}}},
                        Case{"EAN-8", "96385074", MetadataObjectType::ean8, {{150, 300}, {300, 150}}}}) {
    // 600 x 800 pictures: past the size at which the packaged reader asserts on downscaled passes.
    const auto picture = dobrelant::testing::codeScene(c.format, c.text, {600, 800}, c.where);
    const auto found = capture::readCodes(sensorPixels(picture), kAll);
    ASSERT_EQ(found.size(), 1u) << c.format;
    const auto* code = dynamic_cast<const MachineReadableCodeObject*>(found[0].get());
    ASSERT_TRUE(code);
    EXPECT_EQ(code->type, c.type) << c.format;
    EXPECT_EQ(code->stringValue, c.text);
    EXPECT_EQ(code->corners.size(), 4u);
    for (auto p : code->corners) {
      EXPECT_GE(p.x, 0);
      EXPECT_LE(p.x, 1);
      EXPECT_GE(p.y, 0);
      EXPECT_LE(p.y, 1);
    }
  }
}

TEST(CodeReading, ReadsOnlyTheRequestedTypes) {
  const auto picture = dobrelant::testing::codeScene("QRCode", "hello", {600, 800}, {{100, 200}, {300, 300}});
  EXPECT_TRUE(capture::readCodes(sensorPixels(picture), {MetadataObjectType::ean8}).empty());
  EXPECT_TRUE(capture::readCodes(sensorPixels(picture), {}).empty());
  EXPECT_TRUE(capture::readCodes(sensorPixels(dobrelant::testing::redOverBlue(600, 800)), kAll).empty());
}

class CodeCatcher : public capture::MetadataOutputObjectsDelegate {
 public:
  void metadataOutput(capture::MetadataOutput&, const capture::MetadataObjects& objects,
                      const capture::CaptureConnection&) override {
    onMain = dispatch::isMainThread();
    reports.push_back(objects);
  }
  std::vector<capture::MetadataObjects> reports;
  bool onMain = false;
};

TEST(MetadataOutput, ReportsCodesOnItsQueueAndThePreviewPlacesThem) {
  dispatch::MainLoop::drain();
  const graphics::Rect where{{100, 200}, {300, 300}};
  auto camera = dobrelant::testing::cameraShowing(dobrelant::testing::codeScene("QRCode", "scan me", {600, 800}, where));
  auto session = capture::CaptureSession::make();
  auto output = std::make_shared<capture::MetadataOutput>();
  EXPECT_TRUE(output->availableMetadataObjectTypes().empty());
  session->addInput(capture::CaptureDeviceInput::make(camera));
  session->addOutput(output);
  auto catcher = std::make_shared<CodeCatcher>();
  output->setMetadataObjectsDelegate(catcher, dispatch::Queue::main());
  output->setMetadataObjectTypes(kAll);
  EXPECT_EQ(output->metadataObjectTypes(), kAll);
  session->startRunning();
  ASSERT_TRUE(dobrelant::testing::pumpUntil([&] { return !catcher->reports.empty(); }));
  session->stopRunning();
  EXPECT_TRUE(catcher->onMain);
  ASSERT_EQ(catcher->reports[0].size(), 1u);

  capture::VideoPreviewLayer preview(session);
  preview.frame = {{0, 0}, {300, 400}};  // the picture at half size
  auto placed = preview.transformedMetadataObject(*catcher->reports[0][0]);
  auto* code = dynamic_cast<const MachineReadableCodeObject*>(placed.get());
  ASSERT_TRUE(code);
  EXPECT_EQ(code->stringValue, "scan me");
  EXPECT_NEAR(code->bounds.minX(), 50, 3);
  EXPECT_NEAR(code->bounds.minY(), 100, 3);
  EXPECT_NEAR(code->bounds.width(), 150, 4);
  EXPECT_NEAR(code->bounds.height(), 150, 4);
  EXPECT_FALSE(preview.transformedMetadataObject(capture::MetadataObject{}));
}

}  // namespace
