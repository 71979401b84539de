#pragma once
#include <memory>

#include "platform/capture/CaptureSession.h"
#include "platform/capture/MetadataOutput.h"
#include "platform/ui/Layer.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::capture {

enum class VideoGravity { resizeAspect, resizeAspectFill, resize };

// Shows the latest frame of a session upright in its frame, and converts positions of the sensor
// picture (fractions, as metadata objects give them) into its own points.
class VideoPreviewLayer : public ui::Layer {
 public:
  explicit VideoPreviewLayer(std::shared_ptr<CaptureSession> session) : session_(std::move(session)) {}

  const std::shared_ptr<CaptureSession>& session() const { return session_; }
  VideoGravity videoGravity = VideoGravity::resizeAspect;

  // Where the upright picture lands in the layer's own coordinates; the whole layer before any
  // frame has arrived.
  graphics::Rect videoRect() const;
  graphics::Point layerPointForCaptureDevicePoint(graphics::Point devicePoint) const;
  // The object with its corners and bounds in layer points; null for an object of another kind.
  std::shared_ptr<const MetadataObject> transformedMetadataObject(const MetadataObject& object) const;

  void drawContent(ui::DrawContext& context) const override;

 private:
  std::shared_ptr<CaptureSession> session_;
};

}  // namespace dobrelant::capture

DOBRELANT_PUBLIC_END
