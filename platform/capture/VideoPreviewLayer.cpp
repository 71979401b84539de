#include "platform/capture/VideoPreviewLayer.h"

#include <algorithm>

#include "platform/graphics/Orientation.h"
#include "platform/ui/ImageView.h"

namespace dobrelant::capture {

namespace {

std::optional<graphics::Image> latestPicture(const CaptureSession& session) {
  auto frame = session.latestFrame();
  if (!frame || !frame->pixels) return std::nullopt;
  return graphics::Image(frame->pixels, 1.0, frame->connection.sensorOrientation);
}

ui::ContentMode modeFor(VideoGravity gravity) {
  switch (gravity) {
    case VideoGravity::resizeAspectFill: return ui::ContentMode::scaleAspectFill;
    case VideoGravity::resize: return ui::ContentMode::scaleToFill;
    case VideoGravity::resizeAspect: break;
  }
  return ui::ContentMode::scaleAspectFit;
}

}  // namespace

graphics::Rect VideoPreviewLayer::videoRect() const {
  const graphics::Rect local{{0, 0}, frame.size};
  auto picture = session_ ? latestPicture(*session_) : std::nullopt;
  if (!picture) return local;
  return ui::imageRectForContentMode(modeFor(videoGravity), picture->size(), local);
}

graphics::Point VideoPreviewLayer::layerPointForCaptureDevicePoint(graphics::Point devicePoint) const {
  auto picture = session_ ? latestPicture(*session_) : std::nullopt;
  const graphics::Rect video = videoRect();
  if (!picture) return {video.minX() + devicePoint.x * video.width(), video.minY() + devicePoint.y * video.height()};
  const int w = picture->pixelWidth();
  const int h = picture->pixelHeight();
  const auto toUpright = graphics::storedToUpright(picture->orientation(), w, h);
  const graphics::Point upright = toUpright.apply(graphics::Point{devicePoint.x * w, devicePoint.y * h});
  const graphics::Size size = picture->size();
  return {video.minX() + upright.x / size.width * video.width(), video.minY() + upright.y / size.height * video.height()};
}

std::shared_ptr<const MetadataObject> VideoPreviewLayer::transformedMetadataObject(const MetadataObject& object) const {
  const auto* code = dynamic_cast<const MachineReadableCodeObject*>(&object);
  if (!code) return nullptr;
  auto converted = std::make_shared<MachineReadableCodeObject>(*code);
  converted->corners.clear();
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (std::size_t i = 0; i < code->corners.size(); ++i) {
    const graphics::Point p = layerPointForCaptureDevicePoint(code->corners[i]);
    converted->corners.push_back(p);
    minX = i == 0 ? p.x : std::min(minX, p.x);
    minY = i == 0 ? p.y : std::min(minY, p.y);
    maxX = i == 0 ? p.x : std::max(maxX, p.x);
    maxY = i == 0 ? p.y : std::max(maxY, p.y);
  }
  converted->bounds = {{minX, minY}, {maxX - minX, maxY - minY}};
  return converted;
}

void VideoPreviewLayer::drawContent(ui::DrawContext& context) const {
  auto picture = session_ ? latestPicture(*session_) : std::nullopt;
  if (picture) context.drawImage(*picture, videoRect());
}

}  // namespace dobrelant::capture
