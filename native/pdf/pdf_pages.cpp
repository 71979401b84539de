#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <vector>

#include "native/pdf/jpeg_decode_check.h"
#include "native/pdf/pdf_copy.h"
#include "native/pdf/pdf_document.h"
#include "native/pdf/tiff_page_conversion.h"
#include "native/pdf/tiff_reader.h"
#include "native/util/regular_file.h"
#include "platform/foundation/UnnamedFile.h"

namespace {

// A page at 200 dpi is copied in one or two reads; below malloc's threshold for a fresh mapping.
constexpr size_t kCopyBuffer = 65536;
constexpr int kContentsLimit = 50;

float points(int hundredths) { return static_cast<float>(hundredths) / 100.0F; }

uint8_t reverseBits(uint8_t b) {
  b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

bool readsDirectly(const i2pdf_page& page) {
  switch (page.type) {
    case I2PDF_PAGE_JPEG_GRAY:
    case I2PDF_PAGE_JPEG_COLOR:
    case I2PDF_PAGE_OJPEG_GRAY:
    case I2PDF_PAGE_OJPEG_COLOR: return true;
    case I2PDF_PAGE_BILEVEL_G4: return page.data_offset != 0 || page.data_length != 0;
    default: return false;
  }
}

// The folders a page's scratch file may go in, in order: the document's temporary folder alone
// when it has one, else $TMPDIR and then /tmp. A $TMPDIR that names no folder the file can be made
// or written in (one that does not exist, is not writable, or is full) gives way to /tmp rather
// than failing every page that needs the file.
std::vector<const char*> scratchFolders(const i2pdf_doc* doc) {
  if (doc->temp_folder != nullptr) return {doc->temp_folder};
  const char* env = getenv("TMPDIR");
  if (env != nullptr && *env != '\0') return {env, P_tmpdir};
  return {P_tmpdir};
}

// What one page needs while it is written: a merged bilevel file, or a rebuilt JPEG stream.
struct PagePreparation {
  i2pdf_input_file temporary{};
  i2pdf_input_file* source = nullptr;

  ~PagePreparation() {
    if (temporary.file != nullptr) fclose(temporary.file);
  }
};

// The page's file opened again by its path, or -1 when that path no longer names a regular file
// or no longer the file, unchanged, that the page was read from.
int reopenSameSource(const i2pdf_page& page) {
  const int fd = dobrelant::native::openRegularFile(page.input->path);
  if (fd >= 0 && !i2pdf_is_same_source(fd, &page.source)) {
    close(fd);
    return -1;
  }
  return fd;
}

// Merges a multi-strip bilevel page into a scratch file in `folder`, which goes with its
// descriptor (a writer killed meanwhile leaves nothing behind): 0, or I2PDF_ERR_WRITE when the
// file cannot be made or written there.
int mergeIntoScratchFile(const char* folder, const i2pdf_page& page, PagePreparation* prep) {
  const int source = reopenSameSource(page);
  if (source < 0) return I2PDF_ERR_OPEN;
  const int scratch = dobrelant::foundation::openScratchFile(folder, "i2p");
  if (scratch < 0) {
    close(source);
    return I2PDF_ERR_WRITE;
  }
  prep->temporary.file = fdopen(scratch, "rb");
  if (prep->temporary.file == nullptr) {
    close(scratch);
    close(source);
    return I2PDF_ERR_NOMEM;
  }
  // The merge writes through a descriptor of its own, which it closes; the stream reads the result.
  switch (merge_bitonal_strips_from(source, page.page_number, fcntl(scratch, F_DUPFD_CLOEXEC, 0))) {
    case 0: return 0;
    case I2PDF_ERR_WRITE: return I2PDF_ERR_WRITE;
    default: return I2PDF_ERR_BITONAL;
  }
}

// Merges a multi-strip bilevel page into a scratch file, in the first folder with room for it, and
// points the page at its single strip.
int mergeBilevelPage(i2pdf_doc* doc, i2pdf_page* page, PagePreparation* prep) {
  int status = I2PDF_ERR_WRITE;
  for (const char* folder : scratchFolders(doc)) {
    status = mergeIntoScratchFile(folder, *page, prep);
    if (status != I2PDF_ERR_WRITE) break;
    // The next folder's file takes this one's place; this one goes with its descriptor.
    if (prep->temporary.file != nullptr) fclose(prep->temporary.file);
    prep->temporary.file = nullptr;
  }
  if (status != 0) return status;
  prep->temporary.read = read_from_file;
  prep->temporary.seek = read_file_seek;
  tiff_fileinfo info;
  if (read_tiff_fileinfo(prep->temporary.file, read_from_file, 1, &info) != 0) return I2PDF_ERR_EXTRACT;
  page->data_offset = info.strip_offsets[0];
  page->data_length = info.strip_byte_counts[0];
  page->fill_order = static_cast<int>(info.fill_order);
  page->photometric = static_cast<int>(info.photometric);
  page->compression = static_cast<int>(info.compression);
  free_tiff_fileinfo(&info);
  prep->source = &prep->temporary;
  return 0;
}

// Rebuilds a JPEG-in-TIFF page's stream and proves it decodes: its strips go into the file as they
// are stored, and a viewer would show damaged ones as grey.
int rebuildJpegPage(i2pdf_page* page) {
  const int source = reopenSameSource(*page);
  if (source < 0) return I2PDF_ERR_OPEN;
  if (read_jpeg7_from(source, page->page_number, &page->jpeg_stream, &page->jpeg_stream_length) != 0 ||
      jpeg_buffer_decodes_cleanly(page->jpeg_stream, page->jpeg_stream_length) != JPEG_DECODES_CLEANLY) {
    return I2PDF_ERR_EXTRACT;
  }
  return 0;
}

int preparePage(i2pdf_doc* doc, i2pdf_page* page, i2pdf_input_file** open, PagePreparation* prep) {
  if (*open != nullptr && *open != page->input) {
    i2pdf_close_input(doc, *open);
    *open = nullptr;
  }
  if (readsDirectly(*page)) {
    if (page->input->file == nullptr) page->input->file = dobrelant::native::openRegularFileForReading(page->input->path);
    if (page->input->file == nullptr) return i2pdf_fail(doc, I2PDF_ERR_OPEN, I2PDF_STEP_MAKE);
    *open = page->input;
    // A file held since its add was read to its end there; its reader starts over from here.
    if (!i2pdf_is_same_source(fileno(page->input->file), &page->source) ||
        page->input->seek(page->input->file, 0, SEEK_SET) != 0) {
      return i2pdf_fail(doc, I2PDF_ERR_OPEN, I2PDF_STEP_MAKE);
    }
    prep->source = page->input;
    return 0;
  }
  const bool rebuilt = page->type == I2PDF_PAGE_TIFF_JPEG_GRAY || page->type == I2PDF_PAGE_TIFF_JPEG_RGB;
  if (const int status = rebuilt ? rebuildJpegPage(page) : mergeBilevelPage(doc, page, prep)) {
    return i2pdf_fail(doc, status, I2PDF_STEP_MAKE);
  }
  return 0;
}

int writePageObject(i2pdf_doc* doc, i2pdf_page* page) {
  page->page_offset = pdf_tell(doc);
  const float w = points(page->width_cpt);
  const float h = points(page->height_cpt);
  const int image = page->page_object + 2;
  const int contents = page->page_object + 1;
  if (page->type == I2PDF_PAGE_JPEG_COLOR || page->type == I2PDF_PAGE_OJPEG_COLOR) {
    return pdf_printf(doc, I2PDF_STEP_PAGE_OBJECTS,
                      "%d 0 obj\n<</Type/Page/MediaBox[ 0 0 %.2f %.2f ]/Parent %d 0 R/Resources<</XObject<</Im1 %d 0 "
                      "R>>/ColorSpace<</CS0 %d 0 R>>/ProcSet[/PDF/ImageC]>>/Contents %d 0 R>>\nendobj\n",
                      page->page_object, w, h, page->parent_object, image, doc->colour_space_object, contents);
  }
  const char* procSet = page->type == I2PDF_PAGE_TIFF_JPEG_RGB ? "ImageC" : "ImageB";
  return pdf_printf(doc, I2PDF_STEP_PAGE_OBJECTS,
                    "%d 0 obj\n<</Type/Page/MediaBox[ 0 0 %.2f %.2f ]/Parent %d 0 R/Resources<</XObject<</Im1 %d 0 "
                    "R>>/ProcSet [/PDF/%s]>>/Contents %d 0 R>>\nendobj\n",
                    page->page_object, w, h, page->parent_object, image, procSet, contents);
}

int writeContents(i2pdf_doc* doc, i2pdf_page* page) {
  char operators[kContentsLimit + 1];
  const int length = snprintf(operators, sizeof operators, "q\n%.2f 0 0 %.2f 0 0 cm\n/Im1 Do\nQ",
                              points(page->width_cpt), points(page->height_cpt));
  if (length < 0 || length > kContentsLimit) return i2pdf_fail(doc, I2PDF_ERR_INVALID, I2PDF_STEP_PAGE_OBJECTS);
  page->contents_offset = pdf_tell(doc);
  if (int status = pdf_printf(doc, I2PDF_STEP_PAGE_OBJECTS, "%d 0 obj\n<</Length %d>>\n", page->page_object + 1, length)) {
    return status;
  }
  return pdf_printf(doc, I2PDF_STEP_PAGE_OBJECTS, "stream\n%s\nendstream\nendobj\n", operators);
}

// `length` is written in full: a page behind gigabytes of application segments is over 4 GiB.
int writeImageDictionary(i2pdf_doc* doc, const i2pdf_page* page, long long length) {
  const int object = page->page_object + 2;
  switch (page->type) {
    case I2PDF_PAGE_BILEVEL_G4:
      return pdf_printf(doc, I2PDF_STEP_PAGE_OBJECTS,
                        "%d 0 obj\n<</Type/XObject/Subtype/Image/Name/Im1/Width %d/Height %d/BitsPerComponent 1/Decode [ 1 "
                        "0 ]/Filter/CCITTFaxDecode/DecodeParms<</K %d /Columns %d /Rows %d /BlackIs1 "
                        "%s>>/ColorSpace/DeviceGray/Length %lld>>\nstream\n",
                        object, page->width, page->height, -1, page->width, page->height,
                        page->photometric == 1 ? "false" : "true", length);
    case I2PDF_PAGE_JPEG_COLOR:
    case I2PDF_PAGE_OJPEG_COLOR:
      return pdf_printf(doc, I2PDF_STEP_PAGE_OBJECTS,
                        "%d 0 obj\n<</Type/XObject/Subtype/Image/Name/Im1/Width %d/Height %d/BitsPerComponent "
                        "8/Filter/DCTDecode/ColorSpace %d 0 R/Length %lld>>\nstream\n",
                        object, page->width, page->height, doc->colour_space_object, length);
    case I2PDF_PAGE_TIFF_JPEG_RGB:
      // RGB pages store RGB samples; YCbCr pages need the decoder's colour transform.
      return pdf_printf(doc, I2PDF_STEP_PAGE_OBJECTS,
                        "%d 0 obj\n<</Type/XObject/Subtype/Image/Name/Im1/Width %d/Height %d/BitsPerComponent "
                        "8/Filter/DCTDecode/ColorSpace /DeviceRGB /DecodeParms <</ColorTransform %d>>/Length %lld>>\nstream\n",
                        object, page->width, page->height, page->photometric == 6 ? 1 : 0, length);
    default:
      return pdf_printf(doc, I2PDF_STEP_PAGE_OBJECTS,
                        "%d 0 obj\n<</Type/XObject/Subtype/Image/Name/Im1/Width %d/Height %d/BitsPerComponent "
                        "8/Filter/DCTDecode/ColorSpace /DeviceGray/Length %lld>>\nstream\n",
                        object, page->width, page->height, length);
  }
}

// Writes the image object; a short read or write of the data itself is recorded and the file
// is still finished.
int writeImage(i2pdf_doc* doc, i2pdf_page* page, i2pdf_input_file* source) {
  const bool rebuilt = page->type == I2PDF_PAGE_TIFF_JPEG_GRAY || page->type == I2PDF_PAGE_TIFF_JPEG_RGB;
  const long long length = rebuilt ? static_cast<long long>(page->jpeg_stream_length) : page->data_length;
  page->image_offset = pdf_tell(doc);
  if (int status = writeImageDictionary(doc, page, length)) return status;
  if (rebuilt) {
    pdf_write_bytes(doc, I2PDF_STEP_IMAGE_DATA, page->jpeg_stream, page->jpeg_stream_length);
  } else if (page->type == I2PDF_PAGE_BILEVEL_G4) {
    i2pdf_copy::copy_bitonal_data(doc, source, page->data_length, page->data_offset, page->fill_order != 1);
  } else if (page->type == I2PDF_PAGE_JPEG_GRAY || page->type == I2PDF_PAGE_JPEG_COLOR) {
    i2pdf_copy::copy_file_data(doc, source, page->data_length);
  } else {
    i2pdf_copy::copy_file_range(doc, source, page->data_offset, page->data_length);
  }
  return pdf_printf(doc, I2PDF_STEP_PAGE_OBJECTS, "\nendstream\nendobj\n");
}

// Bytes that go into the file as they are stored need not pass through this process; the kernel
// copies what it can and the loop below writes the rest.
long long copiedByTheKernel(i2pdf_doc* doc, i2pdf_input_file* input, long long offset, long long length) {
  if (input->read != read_from_file || doc->write != PDFWriteFile) return 0;
  return static_cast<long long>(
      PDFFileWriterCopyFile(doc->sink, fileno(input->file), offset, static_cast<size_t>(length)));
}

int copyData(i2pdf_doc* doc, i2pdf_input_file* input, long long offset, long long length, bool reverse) {
  if (length <= 0) return 0;
  if (!reverse) {
    const long long copied = copiedByTheKernel(doc, input, offset, length);
    offset += copied;
    length -= copied;
    if (length == 0) return 0;
  }
  const size_t size = length < static_cast<long long>(kCopyBuffer) ? static_cast<size_t>(length) : kCopyBuffer;
  auto* buffer = static_cast<uint8_t*>(malloc(size));
  if (buffer == nullptr) return i2pdf_fail(doc, I2PDF_ERR_NOMEM, I2PDF_STEP_IMAGE_DATA);
  int status = 0;
  for (long long done = 0; done < length && status == 0;) {
    const size_t chunk = length - done < static_cast<long long>(size) ? static_cast<size_t>(length - done) : size;
    if (input->read(input->file, buffer, offset + done, chunk) != chunk) {
      status = i2pdf_fail(doc, I2PDF_ERR_READ, I2PDF_STEP_IMAGE_DATA);
      break;
    }
    if (reverse) {
      for (size_t i = 0; i < chunk; ++i) buffer[i] = reverseBits(buffer[i]);
    }
    status = pdf_write_bytes(doc, I2PDF_STEP_IMAGE_DATA, buffer, chunk);
    done += static_cast<long long>(chunk);
  }
  free(buffer);
  return status;
}

}  // namespace

namespace i2pdf_copy {

int copy_file_data(i2pdf_doc* doc, i2pdf_input_file* input, long long length) {
  return copyData(doc, input, 0, length, false);
}

int copy_file_range(i2pdf_doc* doc, i2pdf_input_file* input, long long offset, long long length) {
  return copyData(doc, input, offset, length, false);
}

int copy_bitonal_data(i2pdf_doc* doc, i2pdf_input_file* input, long long length, long long offset, int reverse) {
  return copyData(doc, input, offset, length, reverse != 0);
}

}  // namespace i2pdf_copy

extern "C" {

int write_pages(i2pdf_doc* doc) {
  i2pdf_input_file* open = nullptr;
  int status = 0;
  for (dlist_node* node = doc->pages.next; node != &doc->pages && status == 0; node = node->next) {
    auto* page = reinterpret_cast<i2pdf_page*>(node);
    PagePreparation prep;
    status = preparePage(doc, page, &open, &prep);
    if (status == 0) status = writePageObject(doc, page);
    if (status == 0) status = writeContents(doc, page);
    if (status == 0) status = writeImage(doc, page, prep.source);
    free_jpeg7(page->jpeg_stream);
    page->jpeg_stream = nullptr;
    page->jpeg_stream_length = 0;
  }
  if (open != nullptr) i2pdf_close_input(doc, open);
  return status;
}

}  // extern "C"
