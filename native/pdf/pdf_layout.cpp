#include "native/pdf/pdf_document.h"
#include "native/pdf/pdf_metadata.h"

namespace {

constexpr int kCatalogObject = 1;
constexpr int kPagesObject = 2;
constexpr int kInfoObject = 3;
constexpr int kMetadataObject = 4;
constexpr int kFirstFreeObject = 5;
constexpr const char* kFixedDocumentId = "5D0B2E1A7C4F48E9A3B6C1D2E3F40517";

bool isColourJpegPage(int type) { return type == I2PDF_PAGE_JPEG_COLOR || type == I2PDF_PAGE_OJPEG_COLOR; }

int numberObjects(i2pdf_doc* doc) {
  int next = kFirstFreeObject;
  bool colour = false;
  bool other = false;
  for (dlist_node* node = doc->pages.next; node != &doc->pages; node = node->next) {
    (isColourJpegPage(reinterpret_cast<i2pdf_page*>(node)->type) ? colour : other) = true;
  }
  if (other) {
    doc->intent_profile_object = next++;
    doc->intent_object = next++;
  }
  next = number_outlines(doc, next);
  if (colour) {
    doc->colour_space_object = next++;
    doc->srgb_object = next++;
  }
  for (dlist_node* node = doc->pages.next; node != &doc->pages; node = node->next) {
    reinterpret_cast<i2pdf_page*>(node)->page_object = next;
    next += 3;
  }
  return next;
}

int writeHeader(i2pdf_doc* doc) {
  const char marker[] = {static_cast<char>(0xD2), static_cast<char>(0xD3), static_cast<char>(0xE2),
                         static_cast<char>(0xE3), '\0'};
  return pdf_printf(doc, I2PDF_STEP_HEADER, "%%PDF-%s\n%%%s\n", "1.4", marker);
}

int writeCatalog(i2pdf_doc* doc) {
  doc->catalog_offset = pdf_tell(doc);
  const bool outlines = doc->outlines_object != 0;
  const bool intent = doc->intent_object != 0;
  if (!outlines && !intent) {
    return pdf_printf(doc, I2PDF_STEP_CATALOG, "%d 0 obj\n<</Type/Catalog/Pages %d 0 R/Metadata %d 0 R>>\nendobj\n",
                      kCatalogObject, kPagesObject, kMetadataObject);
  }
  if (!outlines) {
    return pdf_printf(doc, I2PDF_STEP_CATALOG,
                      "%d 0 obj\n<</Type/Catalog/Pages %d 0 R/Metadata %d 0 R/OutputIntents[%d 0 R]>>\nendobj\n",
                      kCatalogObject, kPagesObject, kMetadataObject, doc->intent_object);
  }
  if (!intent) {
    return pdf_printf(doc, I2PDF_STEP_CATALOG,
                      "%d 0 obj<</Type/Catalog/Pages %d 0 R/Metadata %d 0 R/Outlines %d 0 R/PageMode/UseOutlines>>\nendobj\n",
                      kCatalogObject, kPagesObject, kMetadataObject, doc->outlines_object);
  }
  return pdf_printf(doc, I2PDF_STEP_CATALOG,
                    "%d 0 obj<</Type/Catalog/Pages %d 0 R/Metadata %d 0 R/OutputIntents[%d 0 R]/Outlines %d 0 "
                    "R/PageMode/UseOutlines>>\nendobj\n",
                    kCatalogObject, kPagesObject, kMetadataObject, doc->intent_object, doc->outlines_object);
}

int writeObjectsBeforePages(i2pdf_doc* doc) {
  // A short header write is recorded but the file is still finished.
  writeHeader(doc);
  if (doc->intent_object != 0) {
    if (int status = write_output_intent(doc)) return status;
  }
  if (int status = writeCatalog(doc)) return status;
  if (doc->outlines_object != 0) {
    if (int status = write_outlines(doc)) return status;
  }
  return 0;
}

}  // namespace

extern "C" {

long long write_xref(i2pdf_doc* doc) {
  const long long offset = pdf_tell(doc);
  auto entry = [doc](long long at) { return write_xref_entry(doc, I2PDF_STEP_XREF, at); };
  if (pdf_printf(doc, I2PDF_STEP_XREF, "xref\n0 %d\n", doc->object_count + 1) != 0) return 0;
  if (pdf_printf(doc, I2PDF_STEP_XREF, "%.10d 65535 f\r\n", 0) != 0) return 0;
  if (entry(doc->catalog_offset) || entry(doc->pages_offset) || entry(doc->info_offset) ||
      entry(doc->metadata_offset)) {
    return 0;
  }
  if (doc->intent_object != 0 && (entry(doc->intent_profile_offset) || entry(doc->intent_offset))) return 0;
  if (write_outlines_xref(doc) != 0) return 0;
  if (doc->colour_space_object != 0 && (entry(doc->colour_space_offset) || entry(doc->srgb_offset))) return 0;
  for (dlist_node* node = doc->pages.next; node != &doc->pages; node = node->next) {
    auto* page = reinterpret_cast<i2pdf_page*>(node);
    if (entry(page->page_offset) || entry(page->contents_offset) || entry(page->image_offset)) return 0;
  }
  if (write_page_tree_xref(doc) != 0) return 0;
  return offset;
}

int write_trailer(i2pdf_doc* doc, long long xref_offset, int size) {
  return pdf_printf(doc, I2PDF_STEP_TRAILER,
                    "trailer\n<</Size %d/Info %d 0 R/Root %d 0 R /ID [<%s><%s>]>>\nstartxref\n%lld\n%%%%EOF", size,
                    kInfoObject, kCatalogObject, kFixedDocumentId, kFixedDocumentId, xref_offset);
}

int create_pdf(i2pdf_doc* doc) {
  const int afterPages = numberObjects(doc);
  doc->object_count = afterPages - 1;
  int status = writeObjectsBeforePages(doc);
  int objectCount = afterPages;
  if (status == 0) {
    objectCount = build_page_tree(doc, afterPages);
    status = objectCount == 0 ? I2PDF_ERR_NOMEM : 0;
  }
  if (status != 0) return status;
  doc->object_count = objectCount - 1;
  if (doc->colour_space_object != 0 && !write_colour_space(doc)) return i2pdf_recorded_code(doc);
  if ((status = write_page_tree(doc)) != 0) return status;
  if ((status = write_info(doc)) != 0) return status;
  if ((status = write_metadata_stream(doc)) != 0) return status;
  if ((status = write_pages(doc)) != 0) return status;
  const long long xref = write_xref(doc);
  if (xref == 0) return i2pdf_recorded_code(doc);
  write_trailer(doc, xref, doc->object_count + 1);
  return i2pdf_recorded_code(doc);
}

}  // extern "C"
