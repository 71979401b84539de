#include "platform/runtime/MessageTable.h"
#include "services/core/Config.h"

namespace dobrelant::services {

const runtime::MessageTable& Config::CaptureSupport::messages() {
  static const runtime::MessageTable table = [] {
    using S = Config::CaptureSupport;
    using Integer = std::int64_t;
    runtime::MessageTable t;
    t.add<std::string()>("OutputPath", [] { return S::OutputPath(); });
    t.add<void(std::string_view)>("setOutputPath:", [](std::string_view v) { S::setOutputPath(v); });
    t.add<bool()>("CaptureSound", [] { return S::CaptureSound(); });
    t.add<void(bool)>("setCaptureSound:", [](bool v) { S::setCaptureSound(v); });
    t.add<bool()>("ShowCaptureCountAndLimit", [] { return S::ShowCaptureCountAndLimit(); });
    t.add<void(bool)>("setShowCaptureCountAndLimit:", [](bool v) { S::setShowCaptureCountAndLimit(v); });
    t.add<bool()>("EnableFlash", [] { return S::EnableFlash(); });
    t.add<void(bool)>("setEnableFlash:", [](bool v) { S::setEnableFlash(v); });
    t.add<Integer()>("ColorMode", [] { return rawValue(S::ColorMode()); });
    t.add<void(Integer)>("setColorMode:", [](Integer v) { S::setColorMode(static_cast<ColorModes>(v)); });
    t.add<std::string()>("LastLogInfo", [] { return S::LastLogInfo(); });
    t.add<void(std::string_view)>("setLastLogInfo:", [](std::string_view v) { S::setLastLogInfo(v); });
    t.add<Integer()>("MaxPage", [] { return S::MaxPage(); });
    t.add<void(Integer)>("setMaxPage:", [](Integer v) { S::setMaxPage(v); });
    t.add<Integer()>("CameraToggle", [] { return S::CameraToggle(); });
    t.add<void(Integer)>("setCameraToggle:", [](Integer v) { S::setCameraToggle(v); });
    t.add<Integer()>("DocumentCropping", [] { return rawValue(S::DocumentCropping()); });
    t.add<void(Integer)>("setDocumentCropping:",
                         [](Integer v) { S::setDocumentCropping(static_cast<CroppingType>(v)); });
    t.add<bool()>("PerspectiveCorrection", [] { return S::PerspectiveCorrection(); });
    t.add<void(bool)>("setPerspectiveCorrection:", [](bool v) { S::setPerspectiveCorrection(v); });
    t.add<Integer()>("CaptureMode", [] { return rawValue(S::CaptureMode()); });
    t.add<void(Integer)>("setCaptureMode:", [](Integer v) { S::setCaptureMode(static_cast<CaptureModes>(v)); });
    t.add<std::string()>("SDKInfo", [] { return S::SDKInfo(); });
    return t;
  }();
  return table;
}

}  // namespace dobrelant::services
