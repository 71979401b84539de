#include "native/pdf/jfif_reader.h"

#include <stdlib.h>
#include <string.h>

namespace {

constexpr size_t kWindow = 1024;
constexpr size_t kFirstSegmentEnd = 20;   // SOI plus the 18 bytes of the JFIF start segment
constexpr size_t kShortestFrame = 8;      // length, precision, height, width, component count

bool isFrameMarker(uint8_t code) {
  return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xCC;
}

// A window over the file that the header walk slides forward. Refills always ask for a full
// buffer: a file that cannot supply one has no room left for the segments we still need.
class Window {
 public:
  Window(FILE* file, read_fn read) : file_(file), read_(read) {}
  ~Window() { free(buffer_); }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  bool open() {
    buffer_ = static_cast<uint8_t*>(calloc(1, kWindow));
    if (buffer_ == nullptr) return false;
    capacity_ = kWindow;
    end_ = read_(file_, buffer_, 0, kWindow);
    fileOffset_ = static_cast<long long>(end_);
    return true;
  }

  size_t filled() const { return end_; }
  const uint8_t* at(size_t index) const { return buffer_ + index; }
  size_t position() const { return position_; }
  uint8_t take() { return buffer_[position_++]; }

  // Makes `count` bytes from the current position available in the buffer.
  bool ensure(size_t count) {
    if (position_ + count <= end_) return true;
    const size_t kept = end_ - position_;
    memmove(buffer_, buffer_ + position_, kept);
    position_ = 0;
    end_ = kept;
    if (count > capacity_) {
      auto* grown = static_cast<uint8_t*>(realloc(buffer_, count));
      if (grown == nullptr) return false;
      buffer_ = grown;
      capacity_ = count;
    }
    const size_t wanted = capacity_ - kept;
    const size_t got = read_(file_, buffer_ + kept, fileOffset_, wanted);
    fileOffset_ += static_cast<long long>(got);
    end_ += got;
    return got == wanted;
  }

  // Skips `count` bytes from the current position, reading past the buffer by moving the offset.
  void skip(size_t count) {
    if (position_ + count <= end_) {
      position_ += count;
      return;
    }
    fileOffset_ += static_cast<long long>(position_ + count - end_);
    position_ = end_;
  }

 private:
  FILE* file_;
  read_fn read_;
  uint8_t* buffer_ = nullptr;
  size_t capacity_ = 0;
  size_t position_ = 0;
  size_t end_ = 0;
  long long fileOffset_ = 0;
};

bool startsLikeJfif(const uint8_t* bytes, size_t length) {
  return length > 17 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF &&
         bytes[3] == 0xE0 && memcmp(bytes + 6, "JFIF", 4) == 0 && bytes[10] == 0;
}

int readSegments(jpeg_header* header, Window& window) {
  for (;;) {
    // The next marker: any run of FF bytes followed by its code.
    for (;;) {
      if (!window.ensure(1)) return 0;
      if (window.take() == 0xFF) break;
    }
    uint8_t code = 0xFF;
    while (code == 0xFF) {
      if (!window.ensure(1)) return 0;
      code = window.take();
    }
    if (!window.ensure(2)) return 0;
    const size_t length = READ_JFIF_INTEGER(window.at(window.position()));
    if (length < 2) return 0;  // a length counts its own two bytes; less is a corrupt file

    if (isFrameMarker(code)) {
      if (length < kShortestFrame || !window.ensure(length)) return 0;
      auto* copy = static_cast<uint8_t*>(malloc(length + 2));
      if (copy == nullptr) return 0;
      copy[0] = 0xFF;
      copy[1] = code;
      memcpy(copy + 2, window.at(window.position()), length);
      free(header->frame_segment);
      header->frame_segment = copy;
      header->frame_segment_length = length + 2;
      return 1;
    }
    if (code == 0xE0 && length >= 2 + 6 && window.ensure(2 + 6)) {
      const int extension = GetExtensionCode(window.at(window.position() + 2));
      if (extension != 0) header->extension_code = extension;
    }
    window.skip(length);
  }
}

}  // namespace

extern "C" {

int READ_JFIF_INTEGER(const uint8_t* bytes) { return (bytes[0] << 8) | bytes[1]; }

int CanBeJPEGBuffer(const uint8_t* bytes, size_t length) {
  return bytes != nullptr && startsLikeJfif(bytes, length) ? 1 : 0;
}

int GetExtensionCode(const uint8_t* identifier) {
  return memcmp(identifier, "JFXX", 5) == 0 ? identifier[5] : 0;
}

jpeg_header* AllocateJPEGHeaderStructure(void) {
  return static_cast<jpeg_header*>(calloc(1, sizeof(jpeg_header)));
}

void FreeJPEGHeaderStructure(jpeg_header* header) {
  if (header == nullptr) return;
  free(header->start_segment);
  free(header->frame_segment);
  header->start_segment = nullptr;
  header->frame_segment = nullptr;
  header->frame_segment_length = 0;
}

int ReadJPEGHeader(jpeg_header* header, FILE* file, read_fn read) {
  Window window(file, read);
  if (!window.open() || !startsLikeJfif(window.at(0), window.filled())) return 0;
  header->state = 2;
  auto* start = static_cast<uint8_t*>(malloc(JFIF_START_SEGMENT_LENGTH));
  if (start == nullptr) return 0;
  memcpy(start, window.at(2), JFIF_START_SEGMENT_LENGTH);
  free(header->start_segment);
  header->start_segment = start;
  window.skip(kFirstSegmentEnd);
  return readSegments(header, window);
}

int SetJPEGAttributesToInfoStruct(const jpeg_header* header, jfif_fileinfo* info) {
  const uint8_t* start = header->start_segment;
  if (start == nullptr) return 0;
  info->major_version = start[9];
  info->minor_version = start[10];
  info->density_unit = start[11] > 3 ? 3 : start[11];
  info->x_density = READ_JFIF_INTEGER(start + 12);
  info->y_density = READ_JFIF_INTEGER(start + 14);
  info->thumbnail_width = start[16];
  info->thumbnail_height = start[17];
  info->extension_code = header->extension_code;
  if (const uint8_t* frame = header->frame_segment) {
    info->height = READ_JFIF_INTEGER(frame + 5);
    info->width = READ_JFIF_INTEGER(frame + 7);
    info->components = frame[9];
  }
  info->status = 0;
  return 1;
}

int read_jfif_fileinfo(FILE* file, read_fn read, jfif_fileinfo* info) {
  memset(info, 0, sizeof *info);
  jpeg_header header{};
  const int found = ReadJPEGHeader(&header, file, read);
  const int filled = found ? SetJPEGAttributesToInfoStruct(&header, info) : 0;
  FreeJPEGHeaderStructure(&header);
  return found && filled ? 0 : 1;
}

}  // extern "C"
