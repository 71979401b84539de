/*
 * Checks the geometry that turns detected page corners into the outline drawn over the camera
 * view. guidedOutline is tested end to end. Four points in any order come back clockwise from the
 * top-left, and corners outside the guide rectangle are clamped onto it. Shapes with the wrong
 * point count, too little coverage, a sliver or a sharp corner give way to the guide's own
 * outline. Corner classification, the side-ratio and right-angle checks and the image-to-view
 * mapping are each tested at their boundary values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "screens/camera/LiveCornerGeometry.h"

using dobrelant::graphics::Point;
using dobrelant::graphics::Rect;
using dobrelant::graphics::Size;
using namespace dobrelant::screens;

namespace {

// The guide spans x 30 to 350 and y 30 to 590 (origin plus size, as rectToPoints shows), an area
// of 320 × 560 = 179200.
const Rect kGuide{{30, 30}, {320, 560}};

// Lists the points in their current order so that a failing permutation's trace names the input
// order that broke.
std::string describe(const std::vector<Point>& points) {
  std::string text;
  for (const Point& p : points) text += "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") ";
  return text;
}

// The point at `degrees` from the arm (vertex -> (vertex.x + 10, vertex.y)), counter-clockwise.
Point armAt(Point vertex, double degrees) {
  // Every arm is 10 long, so each case point lies on a circle of radius 10 around the vertex.
  const double radians = degrees * std::numbers::pi / 180;
  return {vertex.x + 10 * std::cos(radians), vertex.y + 10 * std::sin(radians)};
}

}  // namespace

TEST(LiveCornerGeometry, OrdersARectangleGivenInAnyInputOrder) {
  std::vector<Point> points{{300, 60}, {40, 60}, {40, 500}, {300, 500}};
  // next_permutation only walks forward from the current order, so sorting by (x, y) first makes
  // the loop visit all 24 orders of the four points.
  std::sort(points.begin(), points.end(), [](auto& a, auto& b) { return std::pair(a.x, a.y) < std::pair(b.x, b.y); });
  // Clockwise on screen with y growing downward: top-left, top-right, bottom-right, bottom-left.
  const std::vector<Point> expected{{40, 60}, {300, 60}, {300, 500}, {40, 500}};
  do {
    SCOPED_TRACE(describe(points));
    EXPECT_EQ(guidedOutline(points, kGuide), expected);
  } while (std::next_permutation(points.begin(), points.end(),
                                 [](auto& a, auto& b) { return std::pair(a.x, a.y) < std::pair(b.x, b.y); }));
}

TEST(LiveCornerGeometry, KeepsShapesThatCoverEnoughOfTheGuideAndFallsBackOtherwise) {
  const std::vector<Point> guideOutline = rectToPoints(kGuide);
  struct Case {
    const char* name;
    std::vector<Point> points;
    bool kept;
  };
  // Against 20 % of the guide, 35840: the 200 × 200 square has 40000 and is kept, while the 180 ×
  // 180 square has 32400 and falls back. The mostly-outside shape overlaps the guide only from
  // (330, 570) to (350, 590), 20 × 20. The repeated point leaves three distinct points.
  const Case cases[] = {
      {"landscape rectangle", {{40, 200}, {330, 200}, {330, 380}, {40, 380}}, true},
      {"square over 20 % of the guide", {{50, 50}, {250, 50}, {250, 250}, {50, 250}}, true},
      {"square under 20 % of the guide", {{50, 50}, {230, 50}, {230, 230}, {50, 230}}, false},
      {"wholly outside the guide", {{400, 600}, {700, 600}, {700, 900}, {400, 900}}, false},
      {"mostly outside the guide", {{330, 570}, {700, 570}, {700, 900}, {330, 900}}, false},
      {"a leftmost point repeated", {{40, 60}, {40, 500}, {300, 60}, {40, 60}}, false},
      {"three points", {{40, 60}, {300, 60}, {300, 500}}, false},
      {"five points", {{40, 60}, {300, 60}, {300, 500}, {40, 500}, {200, 300}}, false},
      {"no points", {}, false},
      {"a sliver (opposite sides 1 : 7)", {{40, 60}, {300, 60}, {300, 500}, {260, 500}}, false},
      {"a sharp corner", {{40, 60}, {340, 60}, {100, 500}, {40, 520}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto outline = guidedOutline(c.points, kGuide);
    if (c.kept) {
      EXPECT_NE(outline, guideOutline);
      // Every kept shape lies wholly inside the guide, so it comes back as its classified corners
      // with nothing clamped.
      EXPECT_EQ(outline, classifyCorners(c.points)->outline());
    } else {
      EXPECT_EQ(outline, guideOutline);
    }
  }
}

TEST(LiveCornerGeometry, ClampsCornersOutsideTheGuideOntoItsEdge) {
  // The first corner sits at x 18, 12 left of the guide, with y 35 inside it; clamping moves only
  // x, to 30.
  const std::vector<Point> points{{kGuide.minX() - 12, kGuide.minY() + 5}, {300, 40}, {310, 500}, {45, 510}};
  const auto outline = guidedOutline(points, kGuide);
  EXPECT_EQ(outline[0], (Point{kGuide.minX(), kGuide.minY() + 5}));
  EXPECT_EQ(outline[1], (Point{300, 40}));
  const std::vector<Point> beyond{{0, 0}, {500, 0}, {500, 900}, {0, 900}};
  // A quadrilateral enclosing the whole guide clamps corner by corner onto the guide's own
  // corners.
  EXPECT_EQ(guidedOutline(beyond, kGuide), rectToPoints(kGuide));
}

TEST(LiveCornerGeometry, BreaksTiesByInputOrder) {
  // Equal x: the earlier point is the leftmost; left pair with equal y: the leftmost is top-left.
  auto corners = classifyCorners(std::vector<Point>{{40, 300}, {40, 300.5}, {300, 60}, {300, 500}});
  ASSERT_TRUE(corners);
  EXPECT_EQ(corners->topLeft, (Point{40, 300}));
  // (40, 300) is leftmost though listed second, so it is top-left and (41, 300) is bottom-left.
  corners = classifyCorners(std::vector<Point>{{41, 300}, {40, 300}, {300, 60}, {300, 500}});
  ASSERT_TRUE(corners);
  EXPECT_EQ(corners->topLeft, (Point{40, 300}));
  EXPECT_EQ(corners->bottomLeft, (Point{41, 300}));
  // Two right points with equal y: the earlier is top-right.
  corners = classifyCorners(std::vector<Point>{{300, 80}, {40, 60}, {310, 80}, {40, 500}});
  ASSERT_TRUE(corners);
  EXPECT_EQ(corners->topRight, (Point{300, 80}));
  EXPECT_EQ(corners->bottomRight, (Point{310, 80}));
}

TEST(LiveCornerGeometry, RatioBandIsOpenAndRejectsUndefinedRatios) {
  struct Case {
    double a, b;
    bool within;
  };
  // 6 : 1 is out and 5.5 : 1 is in, so the bound lies between them. A zero first side against a
  // nonzero one passes, and a zero second side is rejected.
  const Case cases[] = {{6, 1, false}, {5.5, 1, true}, {0, 1, true}, {1, 0, false}, {0, 0, false}, {1, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " / " + std::to_string(c.b));
    EXPECT_EQ(isRatioWithinTolerance(c.a, c.b, kRatioTolerance), c.within);
  }
}

TEST(LiveCornerGeometry, RightAngleToleranceIsInclusiveToFortyDegrees) {
  const Point vertex{100, 100};
  const Point first = armAt(vertex, 0);
  struct Case {
    double degrees;
    bool near;
  };
  // Each pair straddles 90 ± 40 degrees by 0.1: 129.9 and 50.1 pass, 130.1 and 49.9 fail. Straight
  // and folded-back arms fail too.
  const Case cases[] = {{90, true}, {129.9, true}, {50.1, true}, {130.1, false}, {49.9, false}, {180, false}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.degrees) + " degrees");
    EXPECT_EQ(isNearRightAngle(first, vertex, armAt(vertex, c.degrees), kAngleTolerance), c.near);
  }
  // A zero-length arm has no direction, so the angle is rejected whichever arm collapses onto the
  // vertex.
  EXPECT_FALSE(isNearRightAngle(vertex, vertex, armAt(vertex, 90), kAngleTolerance));
  EXPECT_FALSE(isNearRightAngle(first, vertex, vertex, kAngleTolerance));
}

TEST(LiveCornerGeometry, MapsEnginePointsByTheImageToViewRatio) {
  // A photo fitted to a 390 x 644 view is 2442 x 4032 pixels: far more than a preview frame.
  const std::vector<Point> points{{2442, 4032}, {1221, 2016}};
  // x scales by 390 / 2442 and y by 644 / 4032, so the image's far corner lands on (390, 644) and
  // its centre on (195, 322).
  const auto mapped = imagePointsToView(points, Size{2442, 4032}, Size{390, 644});
  ASSERT_TRUE(mapped);
  EXPECT_NEAR((*mapped)[0].x, 390, 1e-9);
  EXPECT_NEAR((*mapped)[0].y, 644, 1e-9);
  EXPECT_NEAR((*mapped)[1].x, 195, 1e-9);
  EXPECT_NEAR((*mapped)[1].y, 322, 1e-9);
  // An empty image size or a zero view width gives no mapping at all.
  EXPECT_FALSE(imagePointsToView(points, Size{}, Size{390, 644}));
  EXPECT_FALSE(imagePointsToView(points, Size{2442, 4032}, Size{0, 644}));
}

TEST(LiveCornerGeometry, RectToPointsRunsClockwiseFromTopLeft) {
  // With y growing downward, the points go origin, origin plus width, then both plus height, then
  // back to the origin's x.
  EXPECT_EQ(rectToPoints(Rect{{30, 30}, {300, 400}}),
            (std::vector<Point>{{30, 30}, {330, 30}, {330, 430}, {30, 430}}));
}
