// Pango and fontconfig keep their font caches for the life of the process; the leak checker
// would report them at exit. Released once every test has run, when no caption is drawn any more.
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <gtest/gtest.h>

namespace {

class FontCacheRelease : public ::testing::Environment {
 public:
  void TearDown() override {
    pango_cairo_font_map_set_default(nullptr);
    FcFini();
  }
};

[[maybe_unused]] const auto* const kRelease = ::testing::AddGlobalTestEnvironment(new FontCacheRelease);

}  // namespace
