#pragma once
#include <span>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace dobrelant::screens {

// Carries points from one image view to another when both show the same image scaled to fit,
// centred (content mode 1): each point keeps its place in the picture. The camera screen's view
// and the review screen's view have different frames, so the outline found over one has to be
// carried over to lie on the same corners of the page in the other. An image or view without
// area gives the points back unchanged.
std::vector<graphics::Point> carryToFittedView(std::span<const graphics::Point> points, graphics::Size imageSize,
                                               graphics::Size fromView, graphics::Size toView);

}  // namespace dobrelant::screens
