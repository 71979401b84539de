#include "native/pdf/tiff_reader.h"

#include <stdlib.h>
#include <string.h>

#include <unordered_set>

namespace {

constexpr uint16_t kAscii = 2;
constexpr uint16_t kShort = 3;
constexpr uint16_t kLong = 4;
constexpr uint16_t kRational = 5;
constexpr uint16_t kUndefined = 7;
constexpr uint16_t kSRational = 10;
constexpr size_t kEntrySize = 12;
// Values are read in slices so that a count that lies about its size fails on the short read
// instead of asking for gigabytes up front.
constexpr size_t kValueSlice = 64 * 1024;
constexpr float kFallbackResolution = 150.0F;

uint16_t swap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
uint32_t swap32(uint32_t v) { return __builtin_bswap32(v); }
uint64_t swap64(uint64_t v) { return __builtin_bswap64(v); }

struct ByteOrder {
  bool swap = false;
  uint16_t u16(const uint8_t* p) const {
    uint16_t v;
    memcpy(&v, p, 2);
    return swap ? swap16(v) : v;
  }
  uint32_t u32(const uint8_t* p) const {
    uint32_t v;
    memcpy(&v, p, 4);
    return swap ? swap32(v) : v;
  }
};

bool hostIsBigEndian() { return __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__; }

// Reads the header; answers 0 and the first directory's offset, or a TIFF_INFO_ERR code.
int readFileHeader(FILE* file, read_fn read, int* byte_order, ByteOrder* order, uint32_t* first) {
  uint8_t header[8];
  if (read(file, header, 0, sizeof header) < sizeof header) return TIFF_INFO_ERR_HEADER;
  const bool little = header[0] == 'I' && header[1] == 'I';
  const bool big = header[0] == 'M' && header[1] == 'M';
  if (!little && !big) return TIFF_INFO_ERR_BYTE_ORDER;
  *byte_order = header[0];
  order->swap = little == hostIsBigEndian();
  *first = order->u32(header + 4);
  return 0;
}

// The offset of the directory after the one at `offset`, or -1 when the chain cannot be read.
long long nextDirectory(FILE* file, read_fn read, const ByteOrder& order, uint32_t offset) {
  uint8_t count[2];
  if (read(file, count, offset, 2) < 2) return -1;
  const long long nextAt = static_cast<long long>(offset) + 2 + kEntrySize * order.u16(count);
  uint8_t next[4];
  if (read(file, next, nextAt, 4) < 4) return -1;
  return order.u32(next);
}

void swapInEntryValue(tiff_entry* entry) {
  const size_t size = tiff_type_size(entry->type);
  if (size == 2) {
    entry->value.shorts[0] = swap16(entry->value.shorts[0]);
    entry->value.shorts[1] = swap16(entry->value.shorts[1]);
  } else if (size == 4) {
    entry->value.word = swap32(entry->value.word);
  }
}

void swapValues(uint8_t* data, uint16_t type, size_t count) {
  const size_t size = tiff_type_size(type);
  for (size_t i = 0; i < count; ++i) {
    uint8_t* p = data + i * size;
    if (size == 2) {
      uint16_t v;
      memcpy(&v, p, 2);
      v = swap16(v);
      memcpy(p, &v, 2);
    } else if (size == 4 || type == kRational || type == kSRational) {
      for (size_t half = 0; half < size; half += 4) {
        uint32_t v;
        memcpy(&v, p + half, 4);
        v = swap32(v);
        memcpy(p + half, &v, 4);
      }
    } else if (size == 8) {
      uint64_t v;
      memcpy(&v, p, 8);
      v = swap64(v);
      memcpy(p, &v, 8);
    }
  }
}

void rationalsToFloats(uint8_t* data, uint16_t type, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    uint8_t* p = data + i * 8;
    float value = 0.0F;
    if (type == kRational) {
      uint32_t num, den;
      memcpy(&num, p, 4);
      memcpy(&den, p + 4, 4);
      value = den == 0 ? 0.0F : static_cast<float>(static_cast<double>(num) / den);
    } else {
      int32_t num, den;
      memcpy(&num, p, 4);
      memcpy(&den, p + 4, 4);
      value = den == 0 ? 0.0F : static_cast<float>(static_cast<double>(num) / den);
    }
    memcpy(p, &value, sizeof value);
  }
}

size_t valueSize(const tiff_entry& entry) {
  return tiff_type_size(entry.type) * static_cast<size_t>(entry.count);
}

bool outOfEntry(const tiff_entry& entry) {
  return entry.type != kUndefined && valueSize(entry) > 4;
}

// Appends one value to the directory's buffer; a short read is tolerated for ASCII only, whose
// count then shrinks to the bytes that really exist.
int appendValue(tiff_header* dir, tiff_entry* entry, size_t* capacity, FILE* file, read_fn read) {
  const size_t total = valueSize(*entry);
  const uint32_t fileOffset = entry->value.word;
  entry->data_offset = static_cast<uint32_t>(dir->values_size);
  size_t done = 0;
  while (done < total) {
    const size_t slice = total - done < kValueSlice ? total - done : kValueSlice;
    if (dir->values_size + slice > *capacity) {
      size_t grown = *capacity == 0 ? kValueSlice : *capacity * 2;
      while (grown < dir->values_size + slice) grown *= 2;
      auto* values = static_cast<uint8_t*>(realloc(dir->values, grown));
      if (values == nullptr) return TIFF_INFO_ERR_NOMEM;
      dir->values = values;
      *capacity = grown;
    }
    const size_t got = read(file, dir->values + dir->values_size,
                            static_cast<long long>(fileOffset) + static_cast<long long>(done), slice);
    dir->values_size += got;
    done += got;
    if (got < slice) {
      if (entry->type != kAscii) return TIFF_INFO_ERR_HEADER;
      entry->count = static_cast<uint32_t>(done);
      break;
    }
  }
  return 0;
}

int readDirectory(tiff_header* dir, int page, FILE* file, read_fn read) {
  int byteOrder = 0;
  int swap = 0;
  long long offset = 0;
  const int found = seek_tiff_ifd(page < 2 ? 1 : page, &byteOrder, &swap, &offset, file, read);
  if (found < 0 || offset == 0) return TIFF_INFO_ERR_HEADER;
  const ByteOrder order{swap != 0};

  uint8_t countBytes[2];
  if (read(file, countBytes, offset, 2) < 2) return TIFF_INFO_ERR_HEADER;
  const size_t count = order.u16(countBytes);
  auto* raw = static_cast<uint8_t*>(malloc(count * kEntrySize + 1));
  dir->entries = static_cast<tiff_entry*>(calloc(count + 1, sizeof(tiff_entry)));
  if (raw == nullptr || dir->entries == nullptr) {
    free(raw);
    return TIFF_INFO_ERR_NOMEM;
  }
  const size_t wanted = count * kEntrySize;
  const bool complete = read(file, raw, offset + 2, wanted) == wanted;
  if (complete) {
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* e = raw + i * kEntrySize;
      tiff_entry& entry = dir->entries[i];
      entry.tag = order.u16(e);
      entry.type = order.u16(e + 2);
      entry.count = order.u32(e + 4);
      memcpy(entry.value.bytes, e + 8, 4);
      if (order.swap) swapInEntryValue(&entry);
      if (outOfEntry(entry)) entry.value.word = order.u32(e + 8);
    }
  }
  free(raw);
  if (!complete) return TIFF_INFO_ERR_HEADER;
  dir->entry_count = static_cast<int>(count);

  size_t capacity = 0;
  for (size_t i = 0; i < count; ++i) {
    tiff_entry& entry = dir->entries[i];
    if (!outOfEntry(entry)) continue;
    if (const int status = appendValue(dir, &entry, &capacity, file, read)) return status;
    uint8_t* data = dir->values + entry.data_offset;
    if (order.swap) swapValues(data, entry.type, entry.count);
    if (entry.type == kRational || entry.type == kSRational) rationalsToFloats(data, entry.type, entry.count);
  }
  return 0;
}

const tiff_entry* findEntry(const tiff_header& dir, uint16_t tag) {
  for (int i = 0; i < dir.entry_count; ++i) {
    if (dir.entries[i].tag == tag) return &dir.entries[i];
  }
  return nullptr;
}

uint32_t inEntryValue(const tiff_header& dir, uint16_t tag, uint32_t fallback) {
  const tiff_entry* entry = findEntry(dir, tag);
  if (entry == nullptr || outOfEntry(*entry)) return fallback;
  switch (tiff_type_size(entry->type)) {
    case 1: return entry->value.bytes[0];
    case 2: return entry->value.shorts[0];
    case 4: return entry->value.word;
    default: return fallback;
  }
}

float rationalValue(const tiff_header& dir, uint16_t tag) {
  const tiff_entry* entry = findEntry(dir, tag);
  if (entry == nullptr || entry->count == 0 || (entry->type != kRational && entry->type != kSRational)) {
    return 0.0F;
  }
  float value;
  memcpy(&value, dir.values + entry->data_offset, sizeof value);
  return value;
}

int32_t truncatedResolution(float value) {
  if (!(value > 0.0F)) return 0;
  return value >= 2147483647.0F ? INT32_MAX : static_cast<int32_t>(value);
}

// Strip arrays must name every strip the page's height needs; a shorter array is a lie we
// must not read past. A page of one strip may leave them out (old-style JPEG pages do).
bool stripArrayCovers(const tiff_header& dir, uint16_t tag, uint64_t strips) {
  const tiff_entry* entry = findEntry(dir, tag);
  if (entry == nullptr) return strips == 1;
  return (entry->type == kShort || entry->type == kLong) && entry->count >= strips;
}

bool fillStripArray(const tiff_header& dir, uint16_t tag, uint32_t strips, uint32_t* out) {
  const tiff_entry* entry = findEntry(dir, tag);
  if (entry == nullptr) return true;
  if (!outOfEntry(*entry)) {
    if (entry->type == kShort) {
      for (uint32_t i = 0; i < strips; ++i) out[i] = entry->value.shorts[i];
    } else {
      out[0] = entry->value.word;
    }
    return true;
  }
  const uint8_t* data = dir.values + entry->data_offset;
  for (uint32_t i = 0; i < strips; ++i) {
    if (entry->type == kShort) {
      uint16_t v;
      memcpy(&v, data + i * 2, 2);
      out[i] = v;
    } else {
      memcpy(&out[i], data + i * 4, 4);
    }
  }
  return true;
}

int describePage(const tiff_header& dir, tiff_fileinfo* info) {
  info->width = inEntryValue(dir, 256, 0);
  info->height = inEntryValue(dir, 257, 0);
  info->bits_per_sample = inEntryValue(dir, 258, 0);
  info->photometric = inEntryValue(dir, 262, 0);
  info->resolution_unit = inEntryValue(dir, 296, 0);
  info->rows_per_strip = inEntryValue(dir, 278, 0);
  info->fill_order = inEntryValue(dir, 266, 1);
  info->orientation = inEntryValue(dir, 274, 1);
  info->compression = inEntryValue(dir, 259, 0);
  info->jpeg_interchange_format = inEntryValue(dir, 513, 0);
  info->jpeg_interchange_format_length = inEntryValue(dir, 514, 0);

  if (info->rows_per_strip == 0) info->rows_per_strip = info->height;
  if (info->height == 0) return TIFF_INFO_ERR_NO_LENGTH;
  const uint64_t strips = (static_cast<uint64_t>(info->height) + info->rows_per_strip - 1) / info->rows_per_strip;
  // Every strip past the first must be named by both arrays; checking before allocating keeps a
  // forged height from asking for gigabytes.
  if (!stripArrayCovers(dir, 273, strips) || !stripArrayCovers(dir, 279, strips)) return TIFF_INFO_ERR_HEADER;
  info->number_of_strips = static_cast<uint32_t>(strips);
  info->strip_offsets = static_cast<uint32_t*>(calloc(strips, sizeof(uint32_t)));
  info->strip_byte_counts = static_cast<uint32_t*>(calloc(strips, sizeof(uint32_t)));
  if (info->strip_offsets == nullptr || info->strip_byte_counts == nullptr) return TIFF_INFO_ERR_NOMEM;
  if (!fillStripArray(dir, 273, info->number_of_strips, info->strip_offsets) ||
      !fillStripArray(dir, 279, info->number_of_strips, info->strip_byte_counts)) {
    return TIFF_INFO_ERR_HEADER;
  }

  float x = rationalValue(dir, 282);
  if (x == 0.0F) x = kFallbackResolution;
  float y = rationalValue(dir, 283);
  if (y == 0.0F) x = y = kFallbackResolution;
  info->x_resolution = truncatedResolution(x);
  info->y_resolution = truncatedResolution(y);
  return 0;
}

}  // namespace

extern "C" {

size_t tiff_type_size(uint16_t type) {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
  }
}

int seek_tiff_ifd(int page, int* byte_order, int* swap, long long* ifd_offset, FILE* file, read_fn read) {
  ByteOrder order;
  uint32_t offset = 0;
  if (const int status = readFileHeader(file, read, byte_order, &order, &offset)) return status;
  *swap = order.swap ? 1 : 0;
  // A chain that comes back to a directory it already passed would never end.
  std::unordered_set<uint32_t> seen;
  if (page >= 1) {
    for (int i = 1; i < page && offset != 0; ++i) {
      if (!seen.insert(offset).second) return -1;
      const long long next = nextDirectory(file, read, order, offset);
      if (next < 0) return -1;
      offset = static_cast<uint32_t>(next);
    }
    *ifd_offset = offset;
    return page - 1;
  }
  int count = 0;
  while (offset != 0) {
    if (!seen.insert(offset).second) return -1;
    const long long next = nextDirectory(file, read, order, offset);
    if (next < 0) return -1;
    ++count;
    offset = static_cast<uint32_t>(next);
  }
  *ifd_offset = 0;
  return count;
}

tiff_header* AllocateTIFFHeaderStructure(void) {
  return static_cast<tiff_header*>(calloc(1, sizeof(tiff_header)));
}

void FreeTIFFHeaderStructure(tiff_header* directory) {
  if (directory == nullptr) return;
  free(directory->entries);
  free(directory->values);
  free(directory);
}

int ReadTIFFHeader(tiff_header* directory, int page, FILE* file, read_fn read) {
  return readDirectory(directory, page, file, read) == 0 ? 1 : 0;
}

void free_tiff_fileinfo(tiff_fileinfo* info) {
  free(info->strip_offsets);
  free(info->strip_byte_counts);
  info->strip_offsets = nullptr;
  info->strip_byte_counts = nullptr;
}

int read_tiff_fileinfo(FILE* file, read_fn read, int page, tiff_fileinfo* info) {
  memset(info, 0, sizeof *info);
  tiff_header* dir = AllocateTIFFHeaderStructure();
  if (dir == nullptr) return TIFF_INFO_ERR_NOMEM;
  int status = readDirectory(dir, page, file, read);
  if (status == 0) status = describePage(*dir, info);
  FreeTIFFHeaderStructure(dir);
  if (status != 0) free_tiff_fileinfo(info);
  return status;
}

int get_tiff_count(FILE* file, read_fn read) {
  int byteOrder = 0;
  int swap = 0;
  long long offset = 0;
  return seek_tiff_ifd(0, &byteOrder, &swap, &offset, file, read);
}

}  // extern "C"
