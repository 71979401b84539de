#include "native/pdf/pdf_metadata.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

#include <mutex>

extern "C" {
extern const unsigned char dobrelant_srgb_profile_z[];
extern const size_t dobrelant_srgb_profile_z_length;
extern const unsigned char dobrelant_monitor_profile_z[];
extern const size_t dobrelant_monitor_profile_z_length;
}

namespace {

constexpr size_t kPacketBuffer = 4096;
constexpr size_t kInfoDateBuffer = 30;    // 29 characters and the end
constexpr size_t kPacketDateBuffer = 32;  // 31 characters and the end
constexpr const char* kCreator = "QVRN zid2ova";

char packet[kPacketBuffer];
size_t packetLength = 0;
// Hosts build documents from several threads; the packet buffer is one for the process.
std::mutex packetLock;

// The date text, cut to the room its place allows (`size` includes the end).
void formatDate(char* out, size_t size) {
  const time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  char full[96];
  snprintf(full, sizeof full, "%d-%.2d-%.2dT%02d:%02d:%02d%s", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
           local.tm_hour, local.tm_min, local.tm_sec, local.tm_zone != nullptr ? local.tm_zone : "");
  const size_t length = strnlen(full, size - 1);
  memcpy(out, full, length);
  out[length] = '\0';
}

const char* buildPacket(size_t* length) {
  char date[kPacketDateBuffer];
  formatDate(date, sizeof date);
  const int n = snprintf(
      packet, sizeof packet,
      "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Dobrelant XMP Core 1.0\">\n"
      "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
      "<rdf:Description rdf:about='' xmlns='http://ns.adobe.com/pdf/1.3/' xmlns:pdf='http://ns.adobe.com/pdf/1.3/'>\n"
      "<pdf:Keywords></pdf:Keywords>\n"
      "<pdf:Producer>Dobrelant</pdf:Producer>\n"
      "</rdf:Description>\n"
      "<rdf:Description rdf:about='' xmlns='http://ns.adobe.com/xap/1.0/' xmlns:xmp='http://ns.adobe.com/xap/1.0/'>\n"
      "<xmp:CreatorTool>qvmkpdf</xmp:CreatorTool>\n"
      "<xmp:CreateDate>%s</xmp:CreateDate>\n"
      "<xmp:MetadataDate>%s</xmp:MetadataDate>\n"
      "<xmp:ModifyDate>%s</xmp:ModifyDate>\n"
      "</rdf:Description>\n"
      "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
      "<dc:format>application/pdf</dc:format>\n"
      "<dc:creator> <rdf:Seq> <rdf:li></rdf:li></rdf:Seq></dc:creator>\n"
      "<dc:title> <rdf:Alt> <rdf:li></rdf:li></rdf:Alt></dc:title>\n"
      "<dc:description><rdf:Alt><rdf:li></rdf:li></rdf:Alt></dc:description>\n"
      "</rdf:Description>\n"
      "<rdf:Description  xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
      "<pdfaid:part>1</pdfaid:part>\n"
      "<pdfaid:conformance>B</pdfaid:conformance>\n"
      "</rdf:Description></rdf:RDF>\n"
      "</x:xmpmeta>\n"
      "<?xpacket end='r'?>\n",
      date, date, date);
  packetLength = n > 0 ? static_cast<size_t>(n) : 0;
  *length = packetLength;
  return packet;
}

int writeProfileStream(i2pdf_doc* doc, int step, const char* dictionary, int object, const unsigned char* profile,
                       size_t length) {
  if (profile == nullptr || length == 0) return i2pdf_fail(doc, I2PDF_ERR_OPEN, step);
  if (int status = pdf_printf(doc, step, dictionary, object, static_cast<int>(length))) return status;
  if (int status = pdf_write_bytes(doc, step, profile, length)) return status;
  return pdf_printf(doc, step, "\nendstream\nendobj\n");
}

}  // namespace

extern "C" {

const char* get_metadata(size_t* length) { return buildPacket(length); }

const unsigned char* get_iccprofile(size_t* length) {
  *length = dobrelant_srgb_profile_z_length;
  return dobrelant_srgb_profile_z;
}

const unsigned char* get_greyprofile(size_t* length) {
  *length = dobrelant_monitor_profile_z_length;
  return dobrelant_monitor_profile_z;
}

int write_output_intent(i2pdf_doc* doc) {
  size_t length = 0;
  const unsigned char* profile = get_greyprofile(&length);
  doc->intent_profile_offset = pdf_tell(doc);
  if (int status = writeProfileStream(doc, I2PDF_STEP_OUTPUT_INTENT,
                                      "%d 0 obj\n<</N 3/Length %d/Filter/FlateDecode>>\nstream\n",
                                      doc->intent_profile_object, profile, length)) {
    return status;
  }
  doc->intent_offset = pdf_tell(doc);
  return pdf_printf(doc, I2PDF_STEP_OUTPUT_INTENT,
                    "%d 0 obj\n<</Type/OutputIntent/S/GTS_PDFA1/OutputConditionIdentifier(Apple RGB)/Info(Apple "
                    "RGB)/DestOutputProfile %d 0 R>>\nendobj\n",
                    doc->intent_object, doc->intent_profile_object);
}

int write_colour_space(i2pdf_doc* doc) {
  doc->colour_space_offset = pdf_tell(doc);
  if (pdf_printf(doc, I2PDF_STEP_COLOUR_SPACE, "%d 0 obj\n[/ICCBased %d 0 R]\nendobj\n", doc->colour_space_object,
                 doc->srgb_object) != 0) {
    return 0;
  }
  size_t length = 0;
  const unsigned char* profile = get_iccprofile(&length);
  doc->srgb_offset = pdf_tell(doc);
  return writeProfileStream(doc, I2PDF_STEP_COLOUR_SPACE,
                            "%d 0 obj\n<</Length %d/Filter/FlateDecode/N 3/Alternate/DeviceRGB>>\nstream\n",
                            doc->srgb_object, profile, length) == 0
             ? 1
             : 0;
}

int write_info(i2pdf_doc* doc) {
  char date[kInfoDateBuffer];
  formatDate(date, sizeof date);
  doc->info_offset = pdf_tell(doc);
  return pdf_printf(doc, I2PDF_STEP_INFO, "%d 0 obj\n<</ModDate (%s)/CreationDate (%s)/Creator (%s)/Producer (%s)>>\nendobj\n",
                    3, date, date, kCreator, kCreator);
}

int write_metadata_stream(i2pdf_doc* doc) {
  std::lock_guard<std::mutex> hold(packetLock);
  size_t length = 0;
  const char* text = get_metadata(&length);
  doc->metadata_offset = pdf_tell(doc);
  if (int status = pdf_printf(doc, I2PDF_STEP_METADATA, "%d 0 obj\n<</Type /Metadata /Subtype /XML /Length %d>>\n", 4,
                              static_cast<int>(length))) {
    return status;
  }
  if (int status = pdf_printf(doc, I2PDF_STEP_METADATA, "stream\n")) return status;
  // A short write of the packet itself is recorded but lets the file be finished.
  pdf_write_bytes(doc, I2PDF_STEP_METADATA, text, length);
  return pdf_printf(doc, I2PDF_STEP_METADATA, "\nendstream\nendobj\n");
}

}  // extern "C"
