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

// Result codes. Every function below answers 0 for success or one of these, and keeps it (with
// the step that failed) as the document's last error until its next call; nothing is printed.
// I2PDF_ERR_INVALID is also the answer of every call given no document, or one already ended.
//   WRITE      i2pdf_makefile: the output took fewer bytes than written (a full disk, say), or a
//              1-bit TIFF page of several strips found no folder to be merged in ($TMPDIR, then
//              /tmp) where its scratch file could be made and written.
//   NOMEM      any call: memory ran out; i2pdf_newfile's code.
//   OPEN       i2pdf_newfile's code: the output cannot be made or is not a regular file;
//              i2pdf_addjpeg, i2pdf_addpages, i2pdf_addbookmarks: the input cannot be opened;
//              i2pdf_makefile: a page's file can no longer be opened, or changed since its add.
//   INVALID    no document, a missing path, i2pdf_addpages' page range outside the file, an input
//              that is not what the call reads (no JFIF JPEG, a damaged one, not a TIFF), a file
//              added once plain and once scrambled, a page that is the output file, a page below
//              3 points a side; i2pdf_makefile a second time on one document.
//   NO_PAGES   i2pdf_makefile on a document without pages.
//   NO_SINK    i2pdf_makefile on a document without an output.
//   READ       i2pdf_makefile: a page's data cannot be read back, or a TIFF page not selected.
//   BITONAL    i2pdf_makefile: a 1-bit TIFF page of several strips cannot be merged (the page or
//              its strips cannot be read).
//   BOOKMARK_READ, BOOKMARK_NO_PAGES, BOOKMARK_NESTING, BOOKMARK_PAGE
//              i2pdf_addbookmarks (see there); BOOKMARK_PAGE also from i2pdf_makefile for a
//              bookmark of page 0 or less.
//   UNSUPPORTED i2pdf_addpages: a TIFF page that is neither CCITT Group 4 (1 bit), JPEG nor
//              old-style JPEG in one strip.
//   EXTRACT    i2pdf_makefile: a JPEG-compressed TIFF page cannot be rebuilt as a JPEG.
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

// A new document for `output_path`, or NULL with the reason in *code (I2PDF_ERR_OPEN,
// I2PDF_ERR_NOMEM; *code is 0 with a document). Without `code` the answer is NULL. `mode` is kept
// with the document and changes nothing: every value writes the same file; pass 0.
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
// Keeps two values of the caller's with the document. The writer never reads them, calls
// nothing through them and gives them back nowhere; the call only checks the document (0 or
// I2PDF_ERR_INVALID).
int i2pdf_setcallback(i2pdf_doc* doc, void* first, void* second);
// Adds the JFIF JPEG file at `path` as the next page, its bytes unchanged, sized by its density
// (see i2pdf_set_jpeg_resolution). `scrambled` 0 reads an ordinary file; any other value reads a
// file whose first 60 bytes are stored bit-inverted (each byte XOR 0xFF) and turns them back, so
// an ordinary JPEG added with 1 is no JPEG to the writer (I2PDF_ERR_INVALID). A file added more
// than once must be added with the same setting each time. The file is read again by
// i2pdf_makefile and must stay as it is until then. A refused page leaves the document as it was.
int i2pdf_addjpeg(i2pdf_doc* doc, const char* path, int scrambled);
// Adds pages `first_page` to `last_page` (counted from 1) of the TIFF file at `path`: a first page
// below 1 counts as 1, a last page below 1 or beyond the file as the file's last page; a last page
// of 1 or more below the first, or a first page beyond the file, gives I2PDF_ERR_INVALID.
// `scrambled` as for i2pdf_addjpeg. Pages added before a refused page stay in the document.
// A page whose resolution makes it smaller than 3 or larger than 14400 points a side, the sizes PDF
// allows, is refused with I2PDF_ERR_INVALID, as i2pdf_addjpeg refuses one.
int i2pdf_addpages(i2pdf_doc* doc, const char* path, int first_page, int last_page, int scrambled);
// Reads an outline from the text file at `path`, one item a line: the page number, "=", one TAB
// per nesting level, the title (for example "2=\tPart A"). Items at `*open_level` or deeper count
// as open in their parents (NULL or a negative value: 0). Needs a page first
// (I2PDF_ERR_BOOKMARK_NO_PAGES); a page beyond the document gives I2PDF_ERR_BOOKMARK_PAGE, a level
// more than one deeper than the line before it I2PDF_ERR_BOOKMARK_NESTING, a read error
// I2PDF_ERR_BOOKMARK_READ; lines without "=" or a title are skipped.
int i2pdf_addbookmarks(i2pdf_doc* doc, const char* path, int* open_level);
// Writes the whole file, once per document.
int i2pdf_makefile(i2pdf_doc* doc);
// Ends the document on every path (also after a failed add or write): closes and frees
// everything and sets *handle to NULL. 0, or I2PDF_ERR_INVALID for a handle already ended.
int i2pdf_endfile(i2pdf_doc** handle);

// The last error of a document: low 32 bits the result code, high 32 bits the step; 0 for an
// invalid handle.
uint64_t i2pdf_last_error(const i2pdf_doc* doc);

#ifdef __cplusplus
}
#endif

DOBRELANT_PUBLIC_END
