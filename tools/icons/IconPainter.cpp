// Draws the named icons of the library's bundle: simple white line art on a transparent square,
// 32 points at two pixels per point, so the screens can tint them as templates.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kPixels = 64;

using Painter = std::function<void(cairo_t*)>;

void lightningBolt(cairo_t* cr) {
  cairo_move_to(cr, 36, 4);
  cairo_line_to(cr, 14, 36);
  cairo_line_to(cr, 30, 36);
  cairo_line_to(cr, 26, 60);
  cairo_line_to(cr, 50, 26);
  cairo_line_to(cr, 34, 26);
  cairo_close_path(cr);
}

void cropCorners(cairo_t* cr) {
  cairo_move_to(cr, 16, 6);
  cairo_line_to(cr, 16, 48);
  cairo_line_to(cr, 58, 48);
  cairo_move_to(cr, 6, 16);
  cairo_line_to(cr, 48, 16);
  cairo_line_to(cr, 48, 58);
  cairo_stroke(cr);
}

const std::vector<std::pair<std::string, Painter>> kIcons{
    {"FlashOn", [](cairo_t* cr) {
       lightningBolt(cr);
       cairo_fill(cr);
     }},
    {"FlashOff", [](cairo_t* cr) {
       lightningBolt(cr);
       cairo_stroke(cr);
       cairo_move_to(cr, 8, 8);
       cairo_line_to(cr, 56, 56);
       cairo_stroke(cr);
     }},
    {"ToggleCamera", [](cairo_t* cr) {
       cairo_rectangle(cr, 6, 18, 52, 36);
       cairo_move_to(cr, 22, 18);
       cairo_line_to(cr, 26, 10);
       cairo_line_to(cr, 38, 10);
       cairo_line_to(cr, 42, 18);
       cairo_stroke(cr);
       cairo_arc(cr, 32, 36, 10, M_PI * 0.15, M_PI * 0.85);
       cairo_stroke(cr);
       cairo_arc(cr, 32, 36, 10, M_PI * 1.15, M_PI * 1.85);
       cairo_stroke(cr);
       cairo_move_to(cr, 42, 30);
       cairo_line_to(cr, 42, 38);
       cairo_line_to(cr, 36, 36);
       cairo_close_path(cr);
       cairo_fill(cr);
     }},
    {"Cross", [](cairo_t* cr) {
       cairo_move_to(cr, 14, 14);
       cairo_line_to(cr, 50, 50);
       cairo_move_to(cr, 50, 14);
       cairo_line_to(cr, 14, 50);
       cairo_stroke(cr);
     }},
    {"ManualCapture", [](cairo_t* cr) {
       cairo_arc(cr, 32, 32, 26, 0, 2 * M_PI);
       cairo_stroke(cr);
       cairo_arc(cr, 32, 32, 14, 0, 2 * M_PI);
       cairo_fill(cr);
     }},
    {"Crop", [](cairo_t* cr) { cropCorners(cr); }},
    {"ReCrop", [](cairo_t* cr) {
       cropCorners(cr);
       cairo_arc(cr, 32, 32, 9, M_PI * 0.5, M_PI * 2.0);
       cairo_stroke(cr);
       cairo_move_to(cr, 41, 26);
       cairo_line_to(cr, 46, 34);
       cairo_line_to(cr, 36, 34);
       cairo_close_path(cr);
       cairo_fill(cr);
     }},
};

bool paint(const std::string& folder, const std::string& name, const Painter& painter) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPixels, kPixels);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgba(cr, 1, 1, 1, 1);
  cairo_set_line_width(cr, 5);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  painter(cr);
  cairo_destroy(cr);
  const std::string path = folder + "/" + name + "@2x.png";
  const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (!written) std::fprintf(stderr, "could not write %s\n", path.c_str());
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  bool ok = true;
  for (const auto& [name, painter] : kIcons) ok = paint(argv[1], name, painter) && ok;
  return ok ? 0 : 1;
}
