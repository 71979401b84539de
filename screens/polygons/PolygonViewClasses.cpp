#include "screens/polygons/PolygonViewClasses.h"

#include <memory>
#include <mutex>

#include "platform/ui/Storyboard.h"
#include "screens/polygons/PolygonCropView.h"
#include "screens/polygons/PolygonLiveView.h"

namespace dobrelant::screens {

void registerPolygonViewClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    ui::Storyboard::registerViewClass("PolygonLiveView", [] { return std::make_shared<PolygonLiveView>(); });
    ui::Storyboard::registerViewClass("PolygonCropView", [] { return std::make_shared<PolygonCropView>(); });
  });
}

}  // namespace dobrelant::screens
