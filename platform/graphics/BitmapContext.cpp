#include "platform/graphics/BitmapContext.h"

#include "platform/graphics/CairoDrawing.h"

namespace dobrelant::graphics {

struct BitmapContext::State {
  CairoCanvas canvas;
  int width = 0;
  int height = 0;
};

std::optional<BitmapContext> BitmapContext::make(int pixelWidth, int pixelHeight) {
  CairoCanvas canvas = makeCanvas(pixelWidth, pixelHeight);
  if (!canvas.context) return std::nullopt;
  // Cairo's device space has y down from the top row; the context's own space has y up from the
  // bottom row, so every transform the caller appends lands on top of this flip.
  cairo_translate(canvas.context.get(), 0, pixelHeight);
  cairo_scale(canvas.context.get(), 1, -1);
  return BitmapContext(std::make_unique<State>(State{std::move(canvas), pixelWidth, pixelHeight}));
}

BitmapContext::BitmapContext(std::unique_ptr<State> state) : state_(std::move(state)) {}
BitmapContext::BitmapContext(BitmapContext&&) noexcept = default;
BitmapContext& BitmapContext::operator=(BitmapContext&&) noexcept = default;
BitmapContext::~BitmapContext() = default;

int BitmapContext::width() const { return state_->width; }
int BitmapContext::height() const { return state_->height; }

void BitmapContext::translate(double x, double y) { cairo_translate(state_->canvas.context.get(), x, y); }
void BitmapContext::rotate(double radians) { cairo_rotate(state_->canvas.context.get(), radians); }
void BitmapContext::scale(double sx, double sy) { cairo_scale(state_->canvas.context.get(), sx, sy); }

void BitmapContext::concatenate(const AffineTransform& t) {
  const cairo_matrix_t matrix{t.a, t.b, t.c, t.d, t.tx, t.ty};
  cairo_transform(state_->canvas.context.get(), &matrix);
}

void BitmapContext::drawBitmap(const Bitmap& bitmap, const Rect& rect) {
  if (bitmap.width <= 0 || bitmap.height <= 0) return;
  // Upright in a y-up space: the first stored row lies along the rectangle's top edge (maxY).
  const AffineTransform pixelToUser{rect.width() / bitmap.width, 0, 0, -rect.height() / bitmap.height,
                                    rect.minX(), rect.maxY()};
  paintBitmap(state_->canvas.context.get(), bitmap, rect, pixelToUser);
}

void BitmapContext::fill(const Rect& rect, const Color& color) {
  fillRect(state_->canvas.context.get(), rect, color);
}

Image BitmapContext::makeImage() const { return state_->canvas.snapshot(); }

}  // namespace dobrelant::graphics
