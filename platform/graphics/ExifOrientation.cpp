#include "platform/graphics/ExifOrientation.h"

#include <cstring>
#include <memory>

#include <libexif/exif-data.h>

#include "platform/graphics/Orientation.h"

namespace dobrelant::graphics {
namespace {

struct ExifDataUnref {
  void operator()(ExifData* data) const { exif_data_unref(data); }
};

constexpr std::uint8_t kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};

}  // namespace

Orientation exifOrientation(std::span<const std::uint8_t> app1Payload) {
  if (app1Payload.size() <= sizeof kExifHeader ||
      std::memcmp(app1Payload.data(), kExifHeader, sizeof kExifHeader) != 0) {
    return Orientation::up;
  }
  std::unique_ptr<ExifData, ExifDataUnref> data(exif_data_new());
  if (!data) return Orientation::up;
  // Only the orientation tag is wanted: leave the maker notes alone and keep the data as stored.
  exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  exif_data_set_option(data.get(), EXIF_DATA_OPTION_DONT_CHANGE_MAKER_NOTE);
  exif_data_load_data(data.get(), app1Payload.data(), static_cast<unsigned int>(app1Payload.size()));

  ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
  if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 || !entry->data ||
      entry->size < 2) {
    return Orientation::up;
  }
  return orientationFromExif(exif_get_short(entry->data, exif_data_get_byte_order(data.get())));
}

}  // namespace dobrelant::graphics
