#include <gtest/gtest.h>
#include <zlib.h>

#include <regex>
#include <thread>

#include "native/pdf/i2pdf.h"
#include "native/pdf/pdf_metadata.h"
#include "tests/pdf/fixtures/PdfDocuments.h"
#include "tests/pdf/fixtures/PdfInspection.h"
#include "tests/support/TempDir.h"

namespace {

using namespace dobrelant::testing;

std::vector<unsigned char> inflated(const unsigned char* data, size_t length) {
  std::vector<unsigned char> out(1 << 16);
  uLongf size = out.size();
  if (uncompress(out.data(), &size, data, length) != Z_OK) return {};
  out.resize(size);
  return out;
}

TEST(Profiles, AreRealCompressedIccProfiles) {
  struct Case {
    const unsigned char* (*get)(size_t*);
    const char* description;
  };
  for (const Case& c : {Case{get_iccprofile, "sRGB IEC61966-2.1"}, Case{get_greyprofile, "Apple RGB"}}) {
    size_t length = 0;
    const unsigned char* data = c.get(&length);
    ASSERT_GT(length, 0U);
    const auto profile = inflated(data, length);
    ASSERT_GT(profile.size(), 128U);
    const std::string text(profile.begin(), profile.end());
    const std::uint32_t declared = static_cast<std::uint32_t>(profile[0] << 24 | profile[1] << 16 | profile[2] << 8 | profile[3]);
    EXPECT_EQ(declared, profile.size());
    EXPECT_EQ(text.substr(12, 4), "mntr");
    EXPECT_EQ(text.substr(16, 4), "RGB ");
    EXPECT_EQ(text.substr(36, 4), "acsp");
    EXPECT_EQ(profile[8], 2);  // version 2 for PDF/A-1 readers
    EXPECT_NE(text.find(c.description), std::string::npos);
  }
}

TEST(Packet, HasTheConformanceLinesAndOneDate) {
  size_t length = 0;
  const std::string packet(get_metadata(&length));
  EXPECT_EQ(packet.size(), length);
  EXPECT_EQ(packet.rfind("<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n", 0), 0U);
  EXPECT_EQ(packet.substr(packet.size() - 20), "<?xpacket end='r'?>\n");
  EXPECT_NE(packet.find("<pdfaid:part>1</pdfaid:part>\n<pdfaid:conformance>B</pdfaid:conformance>\n"), std::string::npos);
  EXPECT_NE(packet.find("<rdf:Description  xmlns:pdfaid="), std::string::npos);
  EXPECT_NE(packet.find("<xmp:CreatorTool>qvmkpdf</xmp:CreatorTool>\n"), std::string::npos);
  std::smatch date;
  ASSERT_TRUE(std::regex_search(packet, date, std::regex("<xmp:CreateDate>(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\w*)</xmp:CreateDate>")));
  EXPECT_NE(packet.find("<xmp:ModifyDate>" + date[1].str() + "</xmp:ModifyDate>"), std::string::npos);
}

TEST(InfoAndMetadata, AreWrittenUncompressedWithMatchingDates) {
  TempDir dir;
  const auto pages = writeJpegPages(dir.path(), pagesOfKinds({3}));
  int code = 0;
  i2pdf_doc* doc = i2pdf_newfile(0, (dir / "out.pdf").c_str(), &code);
  ASSERT_EQ(i2pdf_addjpeg(doc, pages[0].c_str(), 0), 0);
  ASSERT_EQ(i2pdf_makefile(doc), 0);
  ASSERT_EQ(i2pdf_endfile(&doc), 0);
  const auto pdf = PdfInspection::read(dir / "out.pdf");
  std::smatch info;
  const std::string infoText = pdf.object(3);
  ASSERT_TRUE(std::regex_search(infoText, info,
                                std::regex("^3 0 obj\n<</ModDate \\((.+)\\)/CreationDate \\((.+)\\)/Creator \\(QVRN "
                                           "zid2ova\\)/Producer \\(QVRN zid2ova\\)>>\nendobj$")))
      << infoText;
  EXPECT_EQ(info[1].str(), info[2].str());
  const std::string metadata = pdf.object(4);
  std::smatch length;
  ASSERT_TRUE(std::regex_search(metadata, length, std::regex("^4 0 obj\n<</Type /Metadata /Subtype /XML /Length (\\d+)>>\nstream\n")));
  const size_t start = metadata.find("stream\n") + 7;
  const size_t end = metadata.find("\nendstream");
  EXPECT_EQ(end - start, std::stoul(length[1].str()));
  const std::string packet = metadata.substr(start, end - start);
  EXPECT_EQ(packet.substr(packet.size() - 20), "<?xpacket end='r'?>\n");
}

TEST(InfoAndMetadata, DocumentsOnSeveralThreadsGetWholePackets) {
  TempDir dir;
  const auto pages = writeJpegPages(dir.path(), pagesOfKinds({1, 3}));
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      const auto out = dir / ("out" + std::to_string(t) + ".pdf");
      for (int round = 0; round < 5; ++round) {
        int code = 0;
        i2pdf_doc* doc = i2pdf_newfile(0, out.c_str(), &code);
        for (const auto& page : pages) i2pdf_addjpeg(doc, page.c_str(), 0);
        EXPECT_EQ(i2pdf_makefile(doc), 0);
        i2pdf_endfile(&doc);
        const auto pdf = PdfInspection::read(out);
        EXPECT_TRUE(pdf.offsetsPointAtObjects());
        EXPECT_NE(pdf.object(4).find("<?xpacket end='r'?>\n\nendstream"), std::string::npos);
      }
    });
  }
  for (auto& thread : threads) thread.join();
}

}  // namespace
