/*
 * Builds the document's outline from a bookmark file and writes it into the PDF. Each line is
 * "page=title", and leading tabs on the title set its depth. i2pdf_addbookmarks turns the lines
 * into a tree of items under doc->bookmarks and counts, for each item, how many of its descendants
 * are open. number_outlines then gives the outline root and every item object numbers in
 * depth-first order. write_outlines writes the objects in that same order and records their
 * offsets, and write_outlines_xref reads those offsets, so these three steps must run in that
 * order.
 */
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "native/pdf/pdf_document.h"
#include "native/util/regular_file.h"

namespace {

// fgets keeps at most 1023 bytes of a line. Each title byte becomes at most two bytes when
// escaped, which sets the size of write_bookmark's title buffer.
constexpr int kLineBuffer = 1024;  // 1022 characters, the line end and the text's end

// Closes the bookmark file on every way out of the reader. Only a regular file is read: a FIFO
// would wait for a writer, and a device such as /dev/zero never ends.
class BookmarkFile {
 public:
  explicit BookmarkFile(const char* path) : file_(dobrelant::native::openRegularFileForReading(path)) {}
  ~BookmarkFile() {
    if (file_ != nullptr) fclose(file_);
  }
  BookmarkFile(const BookmarkFile&) = delete;
  BookmarkFile& operator=(const BookmarkFile&) = delete;
  FILE* get() const { return file_; }

 private:
  FILE* file_;
};

// Reads the page number: text with no digits gives 0 (for "abc", 0; for "12abc", 12). A number
// outside int range is clamped to that range, so a huge page number is still refused later as
// beyond the last page.
int leadingNumber(const char* text) {
  errno = 0;
  char* end = nullptr;
  const long value = strtol(text, &end, 10);
  if (end == text) return 0;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int>(value);
}

i2pdf_bookmark* asBookmark(dlist_node* node) { return reinterpret_cast<i2pdf_bookmark*>(node); }

// Inserting before the ring head puts the item at the end of the ring, so siblings keep the order
// of the file.
void appendChild(dlist_node* ring, i2pdf_bookmark* item) { dlist_relink(ring->prev, &item->links, ring); }

// Places an item read at `level` after `previous` (read at `previous_level`); false for a jump
// of more than one level down.
bool placeItem(i2pdf_doc* doc, i2pdf_bookmark* item, int level, i2pdf_bookmark* previous, int previous_level) {
  // A first item deeper than level 0, or a jump from level 1 straight to level 3, has no parent to
  // hang from.
  if (level > 0 && (previous == nullptr || level > previous_level + 1)) return false;
  if (level == 0) {
    appendChild(&doc->bookmarks, item);
    return true;
  }
  i2pdf_bookmark* parent = previous;
  // Climbing previous_level - level + 1 parents reaches the new item's parent. For example, if the
  // previous item was at level 2 and the new one is at level 1, it climbs twice to the level-0
  // item. A level-0 item keeps a null parent.
  if (level <= previous_level) {
    for (int up = previous_level - level + 1; up > 0; --up) parent = parent->parent;
  }
  item->parent = parent;
  appendChild(&parent->children, item);
  return true;
}

void escapeTitle(const char* title, char* out) {
  for (; *title != '\0'; ++title) {
    if (*title == '\\' || *title == '(' || *title == ')') *out++ = '\\';
    *out++ = *title;
  }
  *out = '\0';
}

const i2pdf_page* pageAt(i2pdf_doc* doc, int position) {
  int index = 1;
  for (dlist_node* node = doc->pages.next; node != &doc->pages; node = node->next, ++index) {
    if (index == position) return reinterpret_cast<const i2pdf_page*>(node);
  }
  return nullptr;
}

int sumOfCounts(const dlist_node* ring) {
  int visible = 0;
  for (const dlist_node* node = ring->next; node != ring; node = node->next) {
    visible += 1 + reinterpret_cast<const i2pdf_bookmark*>(node)->open_count;
  }
  return visible;
}

}  // namespace

extern "C" {

// Example: "3=\t\tIntro\n" gives page 3, level 2 and title "Intro". A line with no newline (such
// as an unterminated last line), a line with no '=', or an empty title is skipped.
char* parse_bookmark_line(char* line, int* page, int* level) {
  *page = 0;
  *level = 0;
  char* end = strchr(line, '\n');
  if (line[0] == '\0' || end == nullptr) return nullptr;
  *end = '\0';
  char* equals = strchr(line, '=');
  if (equals == nullptr) return nullptr;
  *equals = '\0';
  *page = leadingNumber(line);
  char* title = equals + 1;
  while (*title == '\t') {
    ++*level;
    ++title;
  }
  return *title == '\0' ? nullptr : title;
}

int i2pdf_addbookmarks(i2pdf_doc* doc, const char* path, int* open_level) {
  if (doc == nullptr || doc->magic != I2PDF_MAGIC) return I2PDF_ERR_INVALID;
  doc->error_status = 0;
  if (path == nullptr) return i2pdf_fail(doc, I2PDF_ERR_INVALID, I2PDF_STEP_ADD_BOOKMARKS);
  // A bookmark needs a page to point at, so bookmarks are only read after pages have been added.
  if (doc->page_count == 0) return i2pdf_fail(doc, I2PDF_ERR_BOOKMARK_NO_PAGES, I2PDF_STEP_ADD_BOOKMARKS);
  BookmarkFile file(path);
  if (file.get() == nullptr) return i2pdf_fail(doc, I2PDF_ERR_OPEN, I2PDF_STEP_ADD_BOOKMARKS);
  // A missing or negative open level counts as 0, so every item counts toward the open count of
  // all its ancestors.
  const int openLevel = open_level != nullptr && *open_level >= 0 ? *open_level : 0;

  char line[kLineBuffer];
  i2pdf_bookmark* previous = nullptr;
  int previousLevel = 0;
  while (fgets(line, sizeof line, file.get()) != nullptr) {
    int page = 0;
    int level = 0;
    const char* title = parse_bookmark_line(line, &page, &level);
    if (title == nullptr) continue;
    // This check only catches page numbers past the last page. A page of 0 or less passes here and
    // is refused by write_bookmark when pageAt finds nothing.
    if (page > doc->page_count) return i2pdf_fail(doc, I2PDF_ERR_BOOKMARK_PAGE, I2PDF_STEP_ADD_BOOKMARKS);
    auto* item = static_cast<i2pdf_bookmark*>(ec.allocate(&ec, sizeof(i2pdf_bookmark)));
    if (item == nullptr) return i2pdf_fail(doc, I2PDF_ERR_NOMEM, I2PDF_STEP_ADD_BOOKMARKS);
    memset(item, 0, sizeof *item);
    dlist_init(&item->links);
    dlist_init(&item->children);
    item->page = page;
    // The title points into the stack line buffer, which the next fgets overwrites, so it is
    // copied.
    item->title = strdup(title);
    if (item->title == nullptr) {
      ec.free(&ec, item);
      return i2pdf_fail(doc, I2PDF_ERR_NOMEM, I2PDF_STEP_ADD_BOOKMARKS);
    }
    // Items placed from earlier lines stay in the tree when a later line fails.
    if (!placeItem(doc, item, level, previous, previousLevel)) {
      free(item->title);
      ec.free(&ec, item);
      return i2pdf_fail(doc, I2PDF_ERR_BOOKMARK_NESTING, I2PDF_STEP_ADD_BOOKMARKS);
    }
    if (level >= openLevel) {
      for (i2pdf_bookmark* ancestor = item->parent; ancestor != nullptr; ancestor = ancestor->parent) {
        ++ancestor->open_count;
      }
    }
    previous = item;
    previousLevel = level;
  }
  // fgets returns null both at the end of the file and on an error; ferror tells the two apart.
  if (ferror(file.get())) return i2pdf_fail(doc, I2PDF_ERR_BOOKMARK_READ, I2PDF_STEP_ADD_BOOKMARKS);
  return 0;
}

// Numbers the subtree in preorder and returns how many numbers it used. Example: an item with two
// leaf children and first_number 10 takes 10, 11 and 12, and returns 3.
int number_bookmarks(i2pdf_bookmark* item, int first_number) {
  item->object = first_number;
  int taken = 1;
  for (dlist_node* node = item->children.next; node != &item->children; node = node->next) {
    taken += number_bookmarks(asBookmark(node), first_number + taken);
  }
  return taken;
}

int number_outlines(i2pdf_doc* doc, int next_number) {
  // With no bookmarks, no number is used and outlines_object stays 0, which write_outlines_xref
  // reads as "no outline".
  if (doc->bookmarks.next == &doc->bookmarks) return next_number;
  doc->outlines_object = next_number++;
  for (dlist_node* node = doc->bookmarks.next; node != &doc->bookmarks; node = node->next) {
    next_number += number_bookmarks(asBookmark(node), next_number);
  }
  return next_number;
}

// Returns the item's offset, or 0 on failure; any failure further down the subtree also gives 0.
// An item is first or last among its siblings when its link points back at the ring head.
long long write_bookmark(i2pdf_doc* doc, dlist_node* siblings, i2pdf_bookmark* item, int parent_object) {
  const i2pdf_page* page = pageAt(doc, item->page);
  if (page == nullptr) {
    i2pdf_fail(doc, I2PDF_ERR_BOOKMARK_PAGE, I2PDF_STEP_OUTLINE_ITEMS);
    return 0;
  }
  item->offset = pdf_tell(doc);
  char title[2 * kLineBuffer + 1];
  escapeTitle(item->title, title);
  if (pdf_printf(doc, I2PDF_STEP_OUTLINE_ITEMS,
                 "%d 0 obj<</Title (%s)/Parent %d 0 R/Dest [%d 0 R /XYZ null null null]/Count %d", item->object,
                 title, parent_object, page->page_object, item->open_count) != 0) {
    return 0;
  }
  int status = 0;
  if (item->links.prev != siblings) {
    status = pdf_printf(doc, I2PDF_STEP_OUTLINE_ITEMS, "/Prev %d 0 R", asBookmark(item->links.prev)->object);
  }
  if (status == 0 && item->links.next != siblings) {
    status = pdf_printf(doc, I2PDF_STEP_OUTLINE_ITEMS, "/Next %d 0 R", asBookmark(item->links.next)->object);
  }
  if (status == 0 && item->children.next != &item->children) {
    status = pdf_printf(doc, I2PDF_STEP_OUTLINE_ITEMS, "/First %d 0 R/Last %d 0 R",
                        asBookmark(item->children.next)->object, asBookmark(item->children.prev)->object);
  }
  if (status == 0) status = pdf_printf(doc, I2PDF_STEP_OUTLINE_ITEMS, ">>\nendobj\n");
  if (status != 0) return 0;
  for (dlist_node* node = item->children.next; node != &item->children; node = node->next) {
    if (write_bookmark(doc, &item->children, asBookmark(node), item->object) == 0) return 0;
  }
  return item->offset;
}

int write_outlines(i2pdf_doc* doc) {
  doc->outlines_offset = pdf_tell(doc);
  // First and Last are read from the ends of the ring, so the ring must hold at least one item.
  const int status = pdf_printf(doc, I2PDF_STEP_OUTLINES, "%d 0 obj<</Count %d/First %d 0 R/Last %d 0 R>>\nendobj\n",
                                doc->outlines_object, sumOfCounts(&doc->bookmarks),
                                asBookmark(doc->bookmarks.next)->object, asBookmark(doc->bookmarks.prev)->object);
  if (status != 0) return status;
  for (dlist_node* node = doc->bookmarks.next; node != &doc->bookmarks; node = node->next) {
    if (write_bookmark(doc, &doc->bookmarks, asBookmark(node), doc->outlines_object) == 0) {
      return i2pdf_recorded_code(doc);
    }
  }
  return 0;
}

// Returns 1 on success and 0 on failure. It visits items in the same preorder that
// number_bookmarks used, so each xref entry lines up with its object number.
int write_bookmark_xref(i2pdf_doc* doc, i2pdf_bookmark* item) {
  if (write_xref_entry(doc, I2PDF_STEP_OUTLINE_XREF, item->offset) != 0) return 0;
  for (dlist_node* node = item->children.next; node != &item->children; node = node->next) {
    if (!write_bookmark_xref(doc, asBookmark(node))) return 0;
  }
  return 1;
}

int write_outlines_xref(i2pdf_doc* doc) {
  if (doc->outlines_object == 0) return 0;
  if (write_xref_entry(doc, I2PDF_STEP_XREF, doc->outlines_offset) != 0) return I2PDF_ERR_WRITE;
  for (dlist_node* node = doc->bookmarks.next; node != &doc->bookmarks; node = node->next) {
    if (!write_bookmark_xref(doc, asBookmark(node))) return I2PDF_ERR_WRITE;
  }
  return 0;
}

// Frees the item's children and its title, but not the item's own record: the caller unlinks and
// frees that.
void free_bookmark(i2pdf_bookmark* item) {
  while (item->children.next != &item->children) {
    i2pdf_bookmark* child = asBookmark(item->children.next);
    free_bookmark(child);
    dlist_unlink(&child->links);
    ec.free(&ec, child);
  }
  free(item->title);
  item->title = nullptr;
}

}  // extern "C"
