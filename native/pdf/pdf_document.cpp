#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include <new>
#include <optional>

#include "native/pdf/jfif_reader.h"
#include "native/pdf/jpeg_decode_verdict.h"
#include "native/pdf/jpeg_stream_check.h"
#include "native/pdf/page_sides.h"
#include "native/pdf/tiff_page_conversion.h"
#include "native/pdf/pdf_document.h"
#include "native/pdf/proven_pages.h"
#include "native/pdf/tiff_reader.h"
#include "native/util/regular_file.h"
#include "platform/foundation/FileIdentity.h"
#include "platform/graphics/PixelLimits.h"

namespace {

using dobrelant::native::kHundredthsOfPointPerInch;
using dobrelant::native::kLargestPdfPageSide;
using dobrelant::native::kSmallestPdfPageSide;

// Densities are compared and divided as dots per hundred inches, a whole number both for dots per
// inch and for dots per centimetre (an inch is 2.54 cm).
constexpr long long kHundredInches = 100;
constexpr long long kCentimetresInHundredInches = 254;
constexpr long long kLowestUsableDensity = 72 * kHundredInches;
constexpr int kJfifCentimetres = 2;       // JFIF density unit
constexpr uint32_t kTiffCentimetres = 3;  // TIFF ResolutionUnit
// Input files one document keeps open from their page's add to its writing. Enough for the
// documents of a capture session; beyond it a document would take a large share of the process's
// descriptors (16 documents at once would take half of the usual 1024).
constexpr int kMostHeldInputs = 32;

bool validDocument(const i2pdf_doc* doc) { return doc != nullptr && doc->magic == I2PDF_MAGIC; }

// A density as dots per hundred inches: JFIF unit 2 and TIFF unit 3 count dots per centimetre,
// every other unit (inches, or none, which is taken as inches) dots per inch.
long long dotsPerHundredInches(long long density, bool perCentimetre) {
  return density * (perCentimetre ? kCentimetresInHundredInches : kHundredInches);
}

// A page side of `pixels` at a density, in hundredths of a point; nothing when the side lies outside
// the sizes PDF allows. In 64 bits, checked before it is narrowed: 300000 pixels at one dot per inch
// are already 2.16e9 hundredths.
std::optional<int> pageSide(long long pixels, long long dotsPerHundredInches) {
  if (pixels < 1 || dotsPerHundredInches < 1) return std::nullopt;
  const long long side = pixels * kHundredthsOfPointPerInch * kHundredInches / dotsPerHundredInches;
  if (side < kSmallestPdfPageSide || side > kLargestPdfPageSide) return std::nullopt;
  return static_cast<int>(side);
}

i2pdf_file_version versionRecord(const dobrelant::foundation::FileVersion& version) {
  return {version.file.device, version.file.inode, version.size, version.modifiedNs, version.changedNs};
}

template <typename T>
T* allocateRecord() {
  void* memory = ec.allocate(&ec, sizeof(T));
  if (memory == nullptr) return nullptr;
  T* record = ::new (memory) T{};  // every field zero
  dlist_init(&record->links);
  return record;
}

// A hash of the path with its letters folded to lower case: paths that name one file by
// sameInputFile always share it, so a long document compares whole paths only where keys match,
// rather than every new path with every earlier one.
uint64_t foldedPathKey(const char* path) {
  uint64_t key = 14695981039346656037ULL;  // FNV-1a
  for (const char* c = path; *c != '\0'; ++c) {
    key = (key ^ static_cast<unsigned char>(tolower(static_cast<unsigned char>(*c)))) * 1099511628211ULL;
  }
  return key;
}

// Paths that differ only in letter case name one file on case-folding file systems; where case
// matters they may be two different files, and sharing an entry would copy one file's bytes for
// the other's page.
bool sameInputFile(const i2pdf_input_file& known, const char* path, uint64_t pathKey) {
  if (known.path_key != pathKey || strcasecmp(known.path, path) != 0) return false;
  if (strcmp(known.path, path) == 0) return true;
  const auto file = dobrelant::foundation::fileIdentity(known.path);
  return file && file == dobrelant::foundation::fileIdentity(path);
}

// Whether the input is, as it is now, a file proven to decode; only a plain reader's file: a
// scrambled file's proof would be of other bytes.
bool isProven(const i2pdf_input_file* input) {
  return input->read == read_from_file && dobrelant::native::provenPageChecksum(fileno(input->file)).has_value();
}

// The header read may have met the end of the file, which the reader takes as the end of all
// reads until the stream is repositioned.
bool isWholeAndDecodes(i2pdf_input_file* input) {
  return input->seek(input->file, 0, SEEK_SET) == 0 && jpeg_stream_is_complete(input->file, input->read) &&
         input->seek(input->file, 0, SEEK_SET) == 0 &&
         jpeg_decode_check_remembered(input->file, input->read) == JPEG_DECODES_CLEANLY;
}

void appendPage(i2pdf_doc* doc, i2pdf_page* page) {
  dlist_relink(doc->pages.prev, &page->links, &doc->pages);
  ++doc->page_count;
}

int describeTiffPage(i2pdf_input_file* input, int number, i2pdf_page* page) {
  tiff_fileinfo info;
  if (read_tiff_fileinfo(input->file, input->read, number, &info) != 0) return I2PDF_ERR_INVALID;
  int status = 0;
  std::optional<int> width, height;
  if (info.width <= INT32_MAX && info.height <= INT32_MAX) {
    const bool perCentimetre = info.resolution_unit == kTiffCentimetres;
    width = pageSide(info.width, dotsPerHundredInches(info.x_resolution, perCentimetre));
    height = pageSide(info.height, dotsPerHundredInches(info.y_resolution, perCentimetre));
  }
  if (!width || !height) {
    status = I2PDF_ERR_INVALID;
  } else {
    page->page_number = number;
    page->width = static_cast<int>(info.width);
    page->height = static_cast<int>(info.height);
    page->width_cpt = *width;
    page->height_cpt = *height;
    page->photometric = static_cast<int>(info.photometric);
    page->compression = static_cast<int>(info.compression);
    if (info.bits_per_sample == 1) {
      if (info.compression != 4) {
        status = I2PDF_ERR_UNSUPPORTED;
      } else {
        page->type = I2PDF_PAGE_BILEVEL_G4;
        page->fill_order = static_cast<int>(info.fill_order);
        if (info.number_of_strips == 1) {
          page->data_offset = info.strip_offsets[0];
          page->data_length = info.strip_byte_counts[0];
        }
      }
    } else if (info.compression == 7) {
      // YCbCr pages are colour too; calling them grey would put three components in DeviceGray.
      const bool colour = info.photometric == 2 || info.photometric == 6;
      page->type = colour ? I2PDF_PAGE_TIFF_JPEG_RGB : I2PDF_PAGE_TIFF_JPEG_GRAY;
    } else if (info.compression == 6) {
      if (info.number_of_strips > 1) {
        status = I2PDF_ERR_UNSUPPORTED;
      } else {
        page->type = info.photometric == 2 ? I2PDF_PAGE_OJPEG_COLOR : I2PDF_PAGE_OJPEG_GRAY;
        page->data_offset = info.jpeg_interchange_format;
        const bool sameRange = info.jpeg_interchange_format == info.strip_offsets[0] &&
                               info.jpeg_interchange_format_length == info.strip_byte_counts[0];
        page->data_length = sameRange ? info.jpeg_interchange_format_length
                                      : static_cast<long long>(info.jpeg_interchange_format_length) +
                                            info.strip_byte_counts[0];
      }
    } else {
      status = I2PDF_ERR_UNSUPPORTED;
    }
  }
  free_tiff_fileinfo(&info);
  return status;
}

void freePage(i2pdf_page* page) {
  free_jpeg7(page->jpeg_stream);
  ec.free(&ec, page);
}

void freeInputs(i2pdf_doc* doc) {
  while (doc->inputs.next != &doc->inputs) {
    auto* input = reinterpret_cast<i2pdf_input_file*>(dlist_unlink(doc->inputs.next));
    i2pdf_close_input(doc, input);
    free(input->path);
    ec.free(&ec, input);
  }
}

// A new empty document whose sink `openSink` makes; the sink records its own failure in `code`.
template <typename OpenSink>
i2pdf_doc* newDocument(int mode, int* code, OpenSink openSink) {
  auto* doc = static_cast<i2pdf_doc*>(calloc(1, sizeof(i2pdf_doc)));
  if (doc == nullptr) {
    *code = I2PDF_ERR_NOMEM;
    return nullptr;
  }
  doc->format_buffer = static_cast<char*>(calloc(1, I2PDF_FORMAT_BUFFER_SIZE));
  if (doc->format_buffer == nullptr) {
    free(doc);
    *code = I2PDF_ERR_NOMEM;
    return nullptr;
  }
  dlist_init(&doc->inputs);
  dlist_init(&doc->tree_nodes);
  dlist_init(&doc->pages);
  dlist_init(&doc->bookmarks);
  doc->write = PDFWriteFile;
  doc->tell = PDFFileWriterOffset;
  doc->sink = openSink();
  if (doc->sink == nullptr) {
    free(doc->format_buffer);
    free(doc);
    return nullptr;
  }
  doc->magic = I2PDF_MAGIC;
  doc->mode = mode;
  doc->owns_sink = 1;
  doc->default_resolution = I2PDF_DEFAULT_RESOLUTION;
  return doc;
}

}  // namespace

extern "C" {

void* ec_malloc(allocator_ops*, size_t size) { return malloc(size); }
void ec_free(allocator_ops*, void* block) { free(block); }
void* ec_realloc(allocator_ops*, void* block, size_t size) { return realloc(block, size); }
char* ec_strdup(allocator_ops*, const char* text) { return strdup(text); }

// Initialised once, before any thread runs: documents on several threads read the same table
// and nothing ever writes it.
allocator_ops ec = {ec_malloc, ec_free, ec_realloc, ec_strdup};

uint64_t i2pdf_last_error(const i2pdf_doc* doc) { return validDocument(doc) ? doc->error_status : 0; }

void i2pdf_close_input(i2pdf_doc* doc, i2pdf_input_file* input) {
  if (input->file != nullptr) fclose(input->file);
  input->file = nullptr;
  if (input->held) {
    input->held = 0;
    --doc->held_inputs;
  }
}

int i2pdf_identify(int fd, i2pdf_source_identity* identity) {
  const auto version = dobrelant::foundation::fileVersion(fd);
  if (!version) return -1;
  identity->version = versionRecord(*version);
  identity->recent = dobrelant::foundation::changedInTheCurrentTick(*version);
  // A proven page's content was summed by its proof.
  auto checksum = dobrelant::native::provenPageChecksum(fd);
  if (!checksum) checksum = dobrelant::native::fileContentChecksum(fd);
  if (!checksum) return -1;
  identity->content_crc = *checksum;
  return 0;
}

int i2pdf_is_same_source(int fd, const i2pdf_source_identity* source) {
  const auto version = dobrelant::foundation::fileVersion(fd);
  if (!version) return 0;
  const i2pdf_file_version now = versionRecord(*version);
  const i2pdf_file_version& then = source->version;
  if (now.device != then.device || now.inode != then.inode || now.size != then.size ||
      now.modified_ns != then.modified_ns) {
    return 0;
  }
  if (now.changed_ns == then.changed_ns && !source->recent) return 1;
  return dobrelant::native::fileContentChecksum(fd) == source->content_crc;
}

i2pdf_doc* i2pdf_newfile(int mode, const char* output_path, int* code) {
  if (code == nullptr) return nullptr;
  *code = 0;
  if (output_path == nullptr) {
    *code = I2PDF_ERR_OPEN;
    return nullptr;
  }
  return newDocument(mode, code, [&] { return PDFFileWriterInit(output_path, code); });
}

i2pdf_doc* i2pdf_newfile_descriptor(int mode, int fd, int* code) {
  if (code == nullptr) return nullptr;
  *code = 0;
  return newDocument(mode, code, [&] { return PDFFileWriterInitDescriptor(fd, code); });
}

int i2pdf_set_jpeg_resolution(i2pdf_doc* doc, int dots_per_inch) {
  if (!validDocument(doc)) return I2PDF_ERR_INVALID;
  doc->error_status = 0;
  doc->default_resolution = dots_per_inch;
  return 0;
}

int i2pdf_setcallback(i2pdf_doc* doc, void* first, void* second) {
  if (!validDocument(doc)) return I2PDF_ERR_INVALID;
  doc->error_status = 0;
  doc->caller_values[0] = first;
  doc->caller_values[1] = second;
  return 0;
}

i2pdf_input_file* open_input_file(i2pdf_doc* doc, const char* path, int scrambled) {
  i2pdf_input_file* input = nullptr;
  const uint64_t pathKey = foldedPathKey(path);
  for (dlist_node* node = doc->inputs.next; node != &doc->inputs; node = node->next) {
    auto* candidate = reinterpret_cast<i2pdf_input_file*>(node);
    if (sameInputFile(*candidate, path, pathKey)) {
      input = candidate;
      break;
    }
  }
  if (input == nullptr) {
    input = allocateRecord<i2pdf_input_file>();
    if (input == nullptr) {
      i2pdf_fail(doc, I2PDF_ERR_NOMEM, 0);
      return nullptr;
    }
    input->path = strdup(path);
    if (input->path == nullptr) {
      ec.free(&ec, input);
      i2pdf_fail(doc, I2PDF_ERR_NOMEM, 0);
      return nullptr;
    }
    input->path_key = pathKey;
    dlist_relink(doc->inputs.prev, &input->links, &doc->inputs);
  }

  i2pdf_close_input(doc, input);
  input->file = dobrelant::native::openRegularFileForReading(path);
  if (input->file == nullptr) {
    i2pdf_fail(doc, I2PDF_ERR_OPEN, 0);
    if (input->pages_taken == 0) {
      dlist_unlink(&input->links);
      free(input->path);
      ec.free(&ec, input);
    }
    return nullptr;
  }
  const read_fn reader = scrambled ? read_from_pfscrambled_file : read_from_file;
  if (input->pages_taken > 0 && input->read != reader) {
    i2pdf_close_input(doc, input);
    i2pdf_fail(doc, I2PDF_ERR_INVALID, 0);
    return nullptr;
  }
  input->read = reader;
  input->seek = read_file_seek;
  return input;
}

int read_jpeg_file(i2pdf_input_file* input, i2pdf_page* page, int default_resolution) {
  jfif_fileinfo info;
  if (read_jfif_fileinfo(input->file, input->read, &info) != 0 || info.width < 1 || info.height < 1) {
    return I2PDF_ERR_INVALID;
  }
  // The page goes into the file unchanged, so it is checked here: no larger than any page the
  // library decodes, in colours a page of the file can declare (grey or RGB: four-component CMYK
  // or YCCK data under a three-component colour space renders as noise, and a CMYK space does not
  // go with the file's RGB output intent), whole (every segment in place up to the end-of-image
  // marker), and decoding from start to end without damage (a viewer shows damaged data as grey);
  // a page proven whole and decoding in this process, unchanged since, is not read again.
  if (static_cast<long long>(info.width) * info.height > dobrelant::graphics::kMaxPixels ||
      (info.components != 1 && info.components != 3) || (!isProven(input) && !isWholeAndDecodes(input))) {
    return I2PDF_ERR_INVALID;
  }
  // An aspect-only density (unit 0) is taken as dots per inch: cameras and scanners write it with
  // real values often enough that ignoring it would misplace pages.
  const bool perCentimetre = info.density_unit == kJfifCentimetres;
  long long x = dotsPerHundredInches(info.x_density, perCentimetre);
  long long y = dotsPerHundredInches(info.y_density, perCentimetre);
  if (x < kLowestUsableDensity || y < kLowestUsableDensity) {
    x = y = dotsPerHundredInches(default_resolution, false);
  }
  // Whichever density gave the page (the default may be any number, 0 or millions of dots).
  const auto width = pageSide(info.width, x);
  const auto height = pageSide(info.height, y);
  if (!width || !height) return I2PDF_ERR_INVALID;
  // The file's size from the open file itself: a seek to its end would read its last block.
  struct stat file;
  if (fstat(fileno(input->file), &file) != 0) return I2PDF_ERR_INVALID;
  const long long length = static_cast<long long>(file.st_size);
  if (length <= 0) return I2PDF_ERR_INVALID;
  page->page_number = 1;
  page->width = info.width;
  page->height = info.height;
  page->width_cpt = *width;
  page->height_cpt = *height;
  page->type = info.components == 1 ? I2PDF_PAGE_JPEG_GRAY : I2PDF_PAGE_JPEG_COLOR;
  page->data_offset = 0;
  page->data_length = length;
  return 0;
}

int i2pdf_addjpeg(i2pdf_doc* doc, const char* path, int scrambled) {
  if (!validDocument(doc)) return I2PDF_ERR_INVALID;
  doc->error_status = 0;
  if (path == nullptr) return i2pdf_fail(doc, I2PDF_ERR_INVALID, I2PDF_STEP_ADD_ARGUMENTS);
  i2pdf_input_file* input = open_input_file(doc, path, scrambled);
  if (input == nullptr) return i2pdf_fail(doc, i2pdf_recorded_code(doc), I2PDF_STEP_ADD_JPEG);

  // The document would take the page's place when it is complete.
  if (PDFFileWriterReplaces(doc->sink, input->file)) {
    i2pdf_close_input(doc, input);
    return i2pdf_fail(doc, I2PDF_ERR_INVALID, I2PDF_STEP_ADD_JPEG);
  }
  auto* page = allocateRecord<i2pdf_page>();
  int status = page == nullptr ? I2PDF_ERR_NOMEM : read_jpeg_file(input, page, doc->default_resolution);
  if (status == 0 && i2pdf_identify(fileno(input->file), &page->source) != 0) status = I2PDF_ERR_INVALID;
  if (status != 0 || doc->held_inputs >= kMostHeldInputs) i2pdf_close_input(doc, input);
  if (status != 0) {
    if (page != nullptr) freePage(page);
    return i2pdf_fail(doc, status, I2PDF_STEP_ADD_JPEG);
  }
  // The page's data is copied from the very file its header was read from: held open, it stays
  // that file even when another writer renames a new version over its path before the document
  // is made. A page that is not held is reopened then and refused if it is no longer the same.
  if (input->file != nullptr) {
    input->held = 1;
    ++doc->held_inputs;
  }
  page->input = input;
  // Counting the page on its entry keeps the entry alive if a later add of the same path fails.
  ++input->pages_taken;
  appendPage(doc, page);
  return 0;
}

int i2pdf_addpages(i2pdf_doc* doc, const char* path, int first_page, int last_page, int scrambled) {
  if (!validDocument(doc)) return I2PDF_ERR_INVALID;
  doc->error_status = 0;
  if (path == nullptr || (last_page >= 1 && last_page < first_page)) {
    return i2pdf_fail(doc, I2PDF_ERR_INVALID, I2PDF_STEP_ADD_ARGUMENTS);
  }
  i2pdf_input_file* input = open_input_file(doc, path, scrambled);
  if (input == nullptr) return i2pdf_fail(doc, i2pdf_recorded_code(doc), I2PDF_STEP_ADD_ARGUMENTS);

  int status = PDFFileWriterReplaces(doc->sink, input->file) ? I2PDF_ERR_INVALID : 0;
  if (status == 0 && input->tiff_page_count < 1) {
    const int count = get_tiff_count(input->file, input->read);
    input->tiff_page_count = count > 0 ? count : 0;
  }
  const int count = input->tiff_page_count;
  const int first = first_page < 1 ? 1 : first_page;
  const int last = last_page < 1 ? count : (last_page < count ? last_page : count);
  if (count < 1 || first > count) status = I2PDF_ERR_INVALID;

  // Every page is taken from the file as it is now; its content is summed once for all of them.
  i2pdf_source_identity source;
  if (status == 0 && i2pdf_identify(fileno(input->file), &source) != 0) status = I2PDF_ERR_INVALID;
  if (status == 0) {
    input->pages_taken += last - first + 1;
    for (int number = first; number <= last && status == 0; ++number) {
      auto* page = allocateRecord<i2pdf_page>();
      if (page == nullptr) {
        status = I2PDF_ERR_NOMEM;
        break;
      }
      status = describeTiffPage(input, number, page);
      if (status != 0) {
        freePage(page);
        break;
      }
      page->input = input;
      page->source = source;
      appendPage(doc, page);
    }
  }
  i2pdf_close_input(doc, input);
  return status == 0 ? 0 : i2pdf_fail(doc, status, I2PDF_STEP_ADD_ARGUMENTS);
}

int i2pdf_makefile(i2pdf_doc* doc) {
  if (!validDocument(doc)) return I2PDF_ERR_INVALID;
  doc->error_status = 0;
  if (doc->sink == nullptr) return i2pdf_fail(doc, I2PDF_ERR_NO_SINK, I2PDF_STEP_MAKE);
  if (doc->inputs.next == &doc->inputs || doc->page_count == 0) {
    return i2pdf_fail(doc, I2PDF_ERR_NO_PAGES, I2PDF_STEP_MAKE);
  }
  // The objects are appended to the output: a second run would leave two files in one.
  if (doc->object_count != 0) return i2pdf_fail(doc, I2PDF_ERR_INVALID, I2PDF_STEP_MAKE);
  const int status = create_pdf(doc);
  // Buffered bytes that never reach the disk must not pass for a finished file. Only a complete
  // file takes the output path's place.
  if (status == 0 && (PDFFileWriterFlush(doc->sink) != 0 || PDFFileWriterCommit(doc->sink) != 0)) {
    return i2pdf_fail(doc, I2PDF_ERR_WRITE, I2PDF_STEP_TRAILER);
  }
  return status;
}

int i2pdf_endfile(i2pdf_doc** handle) {
  if (handle == nullptr || !validDocument(*handle)) return I2PDF_ERR_INVALID;
  i2pdf_doc* doc = *handle;
  freeInputs(doc);
  while (doc->pages.next != &doc->pages) {
    freePage(reinterpret_cast<i2pdf_page*>(dlist_unlink(doc->pages.next)));
  }
  free_page_tree(doc);
  while (doc->bookmarks.next != &doc->bookmarks) {
    auto* item = reinterpret_cast<i2pdf_bookmark*>(dlist_unlink(doc->bookmarks.next));
    free_bookmark(item);
    ec.free(&ec, item);
  }
  free(doc->format_buffer);
  free(doc->temp_folder);
  if (doc->owns_sink) PDFFileWriterEnd(doc->sink);
  doc->magic = 0;
  free(doc);
  *handle = nullptr;
  return 0;
}

}  // extern "C"
