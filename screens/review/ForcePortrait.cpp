/*
 * Sets the device's orientation value to portrait with view animations switched off around the
 * change.
 */
#include "screens/review/ForcePortrait.h"

#include "platform/ui/Device.h"
#include "platform/ui/View.h"

namespace dobrelant::screens {

void forcePortrait() {
  ui::View::setAnimationsEnabled(false);
  ui::Device::current().setValue("orientation", static_cast<long>(ui::DeviceOrientation::portrait));
  ui::View::setAnimationsEnabled(true);
}

}  // namespace dobrelant::screens
