/*
 * Registers the polygon view classes and then the review controller under the storyboard name
 * "CropImageController". std::call_once makes every later call do nothing.
 */
#include <memory>
#include <mutex>

#include "platform/ui/Storyboard.h"
#include "screens/polygons/PolygonViewClasses.h"
#include "screens/review/CropImageController.h"

namespace dobrelant::screens {

void registerReviewScreenClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    registerPolygonViewClasses();
    ui::Storyboard::registerControllerClass("CropImageController",
                                            [] { return std::make_shared<CropImageController>(); });
  });
}

}  // namespace dobrelant::screens
