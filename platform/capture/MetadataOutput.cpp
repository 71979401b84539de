#define ZX_USE_UTF8
#include "platform/capture/MetadataOutput.h"

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <limits>

#include "platform/capture/CaptureSession.h"
#include "platform/capture/ReleaseElsewhere.h"
#include "platform/foundation/Console.h"

namespace dobrelant::capture {

namespace {

ZXing::BarcodeFormat formatOf(MetadataObjectType type) {
  switch (type) {
    case MetadataObjectType::qr: return ZXing::BarcodeFormat::QRCode;
    case MetadataObjectType::code128: return ZXing::BarcodeFormat::Code128;
    case MetadataObjectType::ean13: return ZXing::BarcodeFormat::EAN13;
    case MetadataObjectType::ean8: return ZXing::BarcodeFormat::EAN8;
  }
  return ZXing::BarcodeFormat::None;
}

std::optional<MetadataObjectType> typeOf(ZXing::BarcodeFormat format) {
  for (auto type : {MetadataObjectType::qr, MetadataObjectType::code128, MetadataObjectType::ean13,
                    MetadataObjectType::ean8}) {
    if (formatOf(type) == format) return type;
  }
  return std::nullopt;
}

const std::vector<MetadataObjectType> kReadable{MetadataObjectType::qr, MetadataObjectType::code128,
                                                MetadataObjectType::ean13, MetadataObjectType::ean8};

}  // namespace

MetadataObjects readCodes(const graphics::Bitmap& pixels, const std::vector<MetadataObjectType>& types,
                          double frameTime) {
  MetadataObjects found;
  if (types.empty() || pixels.width <= 0 || pixels.height <= 0) return found;
  ZXing::BarcodeFormats formats;
  for (auto t : types) formats |= formatOf(t);
  ZXing::DecodeHints hints;
  hints.setFormats(formats);
  // Debian's zxing-cpp 1.4 is built with assertions, and its downscaled pass asserts on linear
  // codes in pictures of 500 pixels and more; reading at full size avoids that pass.
  hints.setTryDownscale(false);
  const ZXing::ImageView view(pixels.pixels.data(), pixels.width, pixels.height, ZXing::ImageFormat::BGRX,
                              pixels.stride);
  const double w = pixels.width;
  const double h = pixels.height;
  for (const auto& result : ZXing::ReadBarcodes(view, hints)) {
    auto type = typeOf(result.format());
    if (!result.isValid() || !type) continue;
    auto code = std::make_shared<MachineReadableCodeObject>();
    code->type = *type;
    code->time = frameTime;
    code->stringValue = result.text();
    double minX = std::numeric_limits<double>::max(), minY = minX, maxX = 0, maxY = 0;
    const auto& p = result.position();
    for (const auto& corner : {p.topLeft(), p.topRight(), p.bottomRight(), p.bottomLeft()}) {
      const graphics::Point c{corner.x / w, corner.y / h};
      code->corners.push_back(c);
      minX = std::min(minX, c.x);
      minY = std::min(minY, c.y);
      maxX = std::max(maxX, c.x);
      maxY = std::max(maxY, c.y);
    }
    code->bounds = {{minX, minY}, {maxX - minX, maxY - minY}};
    found.push_back(std::move(code));
  }
  return found;
}

void MetadataOutput::setMetadataObjectsDelegate(std::weak_ptr<MetadataOutputObjectsDelegate> delegate,
                                                dispatch::Queue& queue) {
  std::lock_guard guard(mutex_);
  delegate_ = std::move(delegate);
  delegateQueue_ = queue.shared_from_this();
}

std::vector<MetadataObjectType> MetadataOutput::availableMetadataObjectTypes() const {
  auto owner = session();
  return owner && owner->device() ? kReadable : std::vector<MetadataObjectType>{};
}

void MetadataOutput::setMetadataObjectTypes(const std::vector<MetadataObjectType>& types) {
  const auto available = availableMetadataObjectTypes();
  std::vector<MetadataObjectType> kept;
  for (auto t : types) {
    if (std::find(available.begin(), available.end(), t) != available.end()) kept.push_back(t);
    else foundation::consoleLine("The metadata output cannot read this code type now");
  }
  std::lock_guard guard(mutex_);
  types_ = std::move(kept);
}

std::vector<MetadataObjectType> MetadataOutput::metadataObjectTypes() const {
  std::lock_guard guard(mutex_);
  return types_;
}

void MetadataOutput::receive(const CaptureFrame& frame) {
  if (reading_.exchange(true)) return;  // still busy with an earlier frame
  std::weak_ptr<MetadataOutput> weakSelf = weak_from_this();
  readQueue_->async([weakSelf, frame] {
    if (auto self = weakSelf.lock()) {
      self->read(frame);
      self->doneReading();
      releaseElsewhere(std::move(self));  // the output owns this queue
    }
  });
}

void MetadataOutput::doneReading() {
  {
    std::lock_guard guard(mutex_);
    reading_ = false;
  }
  doneReading_.notify_all();
}

// A read still running when the host's process ends would use the code reader's tables while they
// are destroyed; a stopped session therefore has no read in flight. The read queue itself never
// waits for its own work.
void MetadataOutput::finishWork() {
  if (readQueue_->isCurrent()) return;
  std::unique_lock lock(mutex_);
  doneReading_.wait(lock, [this] { return !reading_; });
}

void MetadataOutput::read(const CaptureFrame& frame) {
  std::weak_ptr<MetadataOutputObjectsDelegate> delegate;
  std::shared_ptr<dispatch::Queue> queue;
  std::vector<MetadataObjectType> types;
  {
    std::lock_guard guard(mutex_);
    delegate = delegate_;
    queue = delegateQueue_;
    types = types_;
  }
  if (!queue || !frame.pixels) return;
  auto objects = readCodes(*frame.pixels, types, frame.time);
  const bool report = !objects.empty() || sawCodes_;
  sawCodes_ = !objects.empty();
  if (!report) return;
  std::weak_ptr<MetadataOutput> weakSelf = weak_from_this();
  queue->async([weakSelf, delegate, objects = std::move(objects), connection = frame.connection] {
    auto self = weakSelf.lock();
    auto d = delegate.lock();
    if (self && d) d->metadataOutput(*self, objects, connection);
    releaseElsewhere(std::move(self), std::move(d));  // either may own the delegate's queue
  });
}

}  // namespace dobrelant::capture
