#pragma once

namespace dobrelant::screens {

// Makes "PolygonLiveView" and "PolygonCropView" known to storyboards; safe to call repeatedly.
void registerPolygonViewClasses();

}  // namespace dobrelant::screens
