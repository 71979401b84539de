#pragma once
// The document record behind an i2pdf_doc handle and the records it keeps in its lists.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "native/pdf/i2pdf.h"
#include "native/pdf/input_readers.h"
#include "native/util/allocator_ops.h"
#include "native/util/dlist.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PAGE_TREE_FANOUT 6
#define I2PDF_FORMAT_BUFFER_SIZE 4096

// The process-wide allocation table every list node of the writer goes through.
extern allocator_ops ec;
void* ec_malloc(allocator_ops* ops, size_t size);
void ec_free(allocator_ops* ops, void* block);
void* ec_realloc(allocator_ops* ops, void* block, size_t size);
char* ec_strdup(allocator_ops* ops, const char* text);

// The new file that takes the output path's place once the document is complete; defined by the
// file writer, opaque here.
typedef struct pdf_output_replacement pdf_output_replacement;

typedef struct PDFFileWriter {
  char* path;
  FILE* file;
  char* buffer;  // the stream's buffer: large, so image data leaves in few system calls
  // Where the next byte lands, counted here: asking the stream (ftello) costs a system call, and
  // the writer asks for every object it writes. -1 when the output has no position (a pipe).
  long long offset;
  // Null for a sink over a caller's descriptor.
  pdf_output_replacement* replacement;
} PDFFileWriter;

// A sink for a new file beside `path` that replaces it only at PDFFileWriterCommit: until then the
// path is untouched, so a failed or abandoned document destroys nothing. A path that names
// anything but a regular file (a FIFO, a device, a folder) is refused with I2PDF_ERR_OPEN.
PDFFileWriter* PDFFileWriterInit(const char* path, int* code);
// A sink that writes to its own copy of an open descriptor, from the descriptor's current offset.
PDFFileWriter* PDFFileWriterInitDescriptor(int fd, int* code);
// Flushes and closes; answers 0, or I2PDF_ERR_WRITE when buffered bytes could not be written.
int PDFFileWriterEnd(PDFFileWriter* sink);
size_t PDFWriteFile(PDFFileWriter* sink, const void* data, size_t length);
long long PDFFileWriterOffset(PDFFileWriter* sink);
// Pushes buffered bytes to the file; 0 or I2PDF_ERR_WRITE.
int PDFFileWriterFlush(PDFFileWriter* sink);
// Puts the written file in place of the output path (nothing to do for a descriptor's sink);
// 0 or I2PDF_ERR_WRITE, the output path then as it was.
int PDFFileWriterCommit(PDFFileWriter* sink);
// Whether the open `file` is the file the sink will replace (the same device and inode).
int PDFFileWriterReplaces(PDFFileWriter* sink, FILE* file);
// Appends up to `length` bytes of the file open as `fd`, from `offset` on, without passing them
// through this process: the kernel moves them from one file's cache to the other's. Answers how
// many were appended; the caller writes the rest itself (0 when the kernel cannot copy between
// these two files, fewer at the end of the input or on a read error).
size_t PDFFileWriterCopyFile(PDFFileWriter* sink, int fd, long long offset, size_t length);

typedef size_t (*pdf_write_fn)(PDFFileWriter* sink, const void* data, size_t length);
typedef long long (*pdf_tell_fn)(PDFFileWriter* sink);

typedef struct i2pdf_input_file {
  dlist_node links;
  char* path;
  uint64_t path_key;  // the path's hash with letter case folded
  read_fn read;
  seek_fn seek;
  FILE* file;
  int tiff_page_count;
  int pages_taken;
  int held;  // 1 while the file stays open from its page's add to its page's writing
} i2pdf_input_file;

// One version of a file's content: the file (its device and inode), its size, and the times of its
// last write and of its last change, in nanoseconds.
typedef struct i2pdf_file_version {
  uint64_t device;
  uint64_t inode;
  int64_t size;
  int64_t modified_ns;
  int64_t changed_ns;
} i2pdf_file_version;

// Which file a page's header was read from, so that its data is taken from that same file.
typedef struct i2pdf_source_identity {
  // The change time moves with every write, also one whose modification time was set back.
  i2pdf_file_version version;
  uint32_t content_crc;  // of every byte, for when the times cannot tell
  // Whether the file changed within the system clock's last tick when it was identified: file
  // times move by ticks, so a write in the same tick would leave both times as they were.
  int recent;
} i2pdf_source_identity;

typedef struct i2pdf_page {
  dlist_node links;
  i2pdf_input_file* input;
  int page_number;
  int width;
  int height;
  int width_cpt;   // hundredths of a point
  int height_cpt;
  int type;
  // Source data; which fields count depends on the type.
  int fill_order;
  int photometric;
  int compression;
  long long data_offset;
  long long data_length;
  uint8_t* jpeg_stream;
  size_t jpeg_stream_length;
  int parent_object;
  int page_object;  // its Contents stream is the next number and its image the one after
  long long page_offset;
  long long contents_offset;
  long long image_offset;
  i2pdf_source_identity source;
} i2pdf_page;

typedef struct i2pdf_tree_node {
  dlist_node links;
  struct i2pdf_tree_node* parent;
  int object;
  long long offset;
  int kind;  // 2: its kids are pages, 1: its kids are nodes
  int page_count;
  int kid_count;
  int kids[PAGE_TREE_FANOUT];  // object numbers
} i2pdf_tree_node;

typedef struct i2pdf_bookmark {
  dlist_node links;
  struct i2pdf_bookmark* parent;
  char* title;
  int page;
  int open_count;
  int object;
  long long offset;
  dlist_node children;
} i2pdf_bookmark;

struct i2pdf_doc {
  uint32_t magic;
  int mode;
  int owns_sink;
  int object_count;
  long long catalog_offset;
  long long info_offset;
  long long pages_offset;
  long long outlines_offset;
  long long metadata_offset;
  long long xref_offset;
  int outlines_object;
  int colour_space_object;
  int srgb_object;
  int intent_object;
  int intent_profile_object;
  long long colour_space_offset;
  long long srgb_offset;
  long long intent_offset;
  long long intent_profile_offset;
  dlist_node inputs;
  dlist_node tree_nodes;
  dlist_node pages;
  dlist_node bookmarks;
  int page_count;
  int default_resolution;
  uint64_t error_status;
  char* format_buffer;
  pdf_write_fn write;
  pdf_tell_fn tell;
  PDFFileWriter* sink;
  void* caller_values[2];
  char* temp_folder;
  int held_inputs;  // input files held open between add and make
};

// Records a result code with its step and returns the code.
int i2pdf_fail(i2pdf_doc* doc, int code, int step);
int i2pdf_recorded_code(const i2pdf_doc* doc);

i2pdf_input_file* open_input_file(i2pdf_doc* doc, const char* path, int scrambled);
// Closes an input's file (if open) and ends its hold.
void i2pdf_close_input(i2pdf_doc* doc, i2pdf_input_file* input);
// The identity of the file open as `fd`, its content's checksum included; 0, or -1 when the file
// cannot be read.
int i2pdf_identify(int fd, i2pdf_source_identity* identity);
// Whether the file open as `fd` is still the file a page was read from, unchanged since: a page
// whose file was replaced or rewritten would get another image's data under its own header. The
// change time also moves when the file is only renamed, linked or unlinked (a page renamed over
// after its add, while it is held); then, and for a file identified in the tick of its last
// change, the content itself decides.
int i2pdf_is_same_source(int fd, const i2pdf_source_identity* source);
int read_jpeg_file(i2pdf_input_file* input, i2pdf_page* page, int default_resolution);

// Formats into the document's buffer and writes it; 0 and I2PDF_ERR_WRITE recorded with `step`
// when the write is short.
int pdf_printf(i2pdf_doc* doc, int step, const char* format, ...) __attribute__((format(printf, 3, 4)));
int write_buffer(i2pdf_doc* doc, int step);
int pdf_write_bytes(i2pdf_doc* doc, int step, const void* data, size_t length);
long long pdf_tell(i2pdf_doc* doc);

int create_pdf(i2pdf_doc* doc);

// Outline items (bookmark file).
char* parse_bookmark_line(char* line, int* page, int* level);
int number_bookmarks(i2pdf_bookmark* item, int first_number);
long long write_bookmark(i2pdf_doc* doc, dlist_node* siblings, i2pdf_bookmark* item, int parent_object);
int write_bookmark_xref(i2pdf_doc* doc, i2pdf_bookmark* item);
void free_bookmark(i2pdf_bookmark* item);
int write_outlines(i2pdf_doc* doc);
int write_outlines_xref(i2pdf_doc* doc);
int number_outlines(i2pdf_doc* doc, int next_number);

// Page tree.
int build_page_tree(i2pdf_doc* doc, int next_number);
void free_page_tree(i2pdf_doc* doc);
int write_page_tree(i2pdf_doc* doc);
int write_page_tree_xref(i2pdf_doc* doc);

// Pages and their image data.
int write_pages(i2pdf_doc* doc);

// Cross-reference table and trailer.
int write_xref_entry(i2pdf_doc* doc, int step, long long offset);
long long write_xref(i2pdf_doc* doc);
int write_trailer(i2pdf_doc* doc, long long xref_offset, int size);

#ifdef __cplusplus
}
#endif
