#pragma once
#include <stdint.h>

#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

#ifdef __cplusplus
extern "C" {
#endif

// A PDF 1.4 writer over JPEG files and pages of TIFF files. Create a document for an output path,
// add pages in order, optionally add bookmarks, write it once and end it on every path.

#define I2PDF_MAGIC 0x49504446u
#define I2PDF_DEFAULT_RESOLUTION 300

#define I2PDF_ERR_WRITE 10001
#define I2PDF_ERR_NOMEM 10002
#define I2PDF_ERR_OPEN 10003
#define I2PDF_ERR_INVALID 10004
#define I2PDF_ERR_NO_PAGES 10005
#define I2PDF_ERR_NO_SINK 10006
#define I2PDF_ERR_READ 10007
#define I2PDF_ERR_BITONAL 10008
#define I2PDF_ERR_BOOKMARK_READ 10009
#define I2PDF_ERR_BOOKMARK_NO_PAGES 10010
#define I2PDF_ERR_BOOKMARK_NESTING 10011
#define I2PDF_ERR_BOOKMARK_PAGE 10012
#define I2PDF_ERR_UNSUPPORTED 10014
#define I2PDF_ERR_EXTRACT 10015

// The step that failed, kept in the high half of a document's last error.
#define I2PDF_STEP_HEADER 1
#define I2PDF_STEP_INFO 2
#define I2PDF_STEP_METADATA 3
#define I2PDF_STEP_CATALOG 4
#define I2PDF_STEP_OUTLINES 5
#define I2PDF_STEP_XREF 6
#define I2PDF_STEP_TRAILER 7
#define I2PDF_STEP_IMAGE_DATA 8
#define I2PDF_STEP_PAGE_TREE 10
#define I2PDF_STEP_PAGE_OBJECTS 11
#define I2PDF_STEP_ADD_ARGUMENTS 13
#define I2PDF_STEP_ADD_JPEG 14
#define I2PDF_STEP_ADD_BOOKMARKS 15
#define I2PDF_STEP_MAKE 16
#define I2PDF_STEP_PAGE_TREE_MEMORY 17
#define I2PDF_STEP_OUTLINE_ITEMS 18
#define I2PDF_STEP_OUTLINE_XREF 19
#define I2PDF_STEP_COLOUR_SPACE 20
#define I2PDF_STEP_OUTPUT_INTENT 21

#define I2PDF_PAGE_BILEVEL_G4 1
#define I2PDF_PAGE_JPEG_GRAY 2
#define I2PDF_PAGE_JPEG_COLOR 3
#define I2PDF_PAGE_OJPEG_GRAY 4
#define I2PDF_PAGE_OJPEG_COLOR 5
#define I2PDF_PAGE_TIFF_JPEG_GRAY 6
#define I2PDF_PAGE_TIFF_JPEG_RGB 7

typedef struct i2pdf_doc i2pdf_doc;

// The document is written to a new file beside `output_path` that takes its place only when
// i2pdf_makefile succeeds: until then whatever the path holds stays as it was. An output that is
// not a regular file (a FIFO, a device) is refused with I2PDF_ERR_OPEN, a page that is the output
// with I2PDF_ERR_INVALID.
i2pdf_doc* i2pdf_newfile(int mode, const char* output_path, int* code);
// As i2pdf_newfile, but the document is written to a copy of the open descriptor `fd` (for a file
// the caller puts in place itself once it is complete); the caller keeps and closes `fd`.
i2pdf_doc* i2pdf_newfile_descriptor(int mode, int fd, int* code);
// The resolution of JPEG pages whose JFIF density is below 72 dots per inch (a density in dots per
// centimetre counts as 2.54 times as many per inch). Any value is stored; i2pdf_addjpeg refuses
// with I2PDF_ERR_INVALID a page below 1 dot per inch or outside 3 to 14400 points a side.
int i2pdf_set_jpeg_resolution(i2pdf_doc* doc, int dots_per_inch);
int i2pdf_setcallback(i2pdf_doc* doc, void* first, void* second);
int i2pdf_addjpeg(i2pdf_doc* doc, const char* path, int scrambled);
// A page whose resolution makes it smaller than 3 or larger than 14400 points a side, the sizes PDF
// allows, is refused with I2PDF_ERR_INVALID, as i2pdf_addjpeg refuses one.
int i2pdf_addpages(i2pdf_doc* doc, const char* path, int first_page, int last_page, int scrambled);
int i2pdf_addbookmarks(i2pdf_doc* doc, const char* path, int* open_level);
int i2pdf_makefile(i2pdf_doc* doc);
int i2pdf_endfile(i2pdf_doc** handle);

// The last error of a document: low 32 bits the result code, high 32 bits the step; 0 for an
// invalid handle.
uint64_t i2pdf_last_error(const i2pdf_doc* doc);

#ifdef __cplusplus
}
#endif

DOBRELANT_PUBLIC_END
