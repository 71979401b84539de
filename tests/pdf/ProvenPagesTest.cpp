#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>

#include "native/pdf/i2pdf.h"
#include "native/pdf/proven_pages.h"
#include "tests/pdf/fixtures/DamagedJpegs.h"
#include "tests/pdf/fixtures/FileTimes.h"
#include "tests/pdf/fixtures/PdfDocuments.h"
#include "tests/support/TempDir.h"

namespace {

using namespace dobrelant::testing;
using dobrelant::native::proveJpegPage;
namespace fs = std::filesystem;

// The page with the first damage that keeps its length (nothing when none does).
std::vector<std::uint8_t> damagedKeepingItsLength(const std::vector<std::uint8_t>& intact) {
  for (const JpegDamage& damage : damagesOnlyADecodeFinds()) {
    auto bytes = intact;
    damage.apply(bytes);
    if (bytes.size() == intact.size()) return bytes;
  }
  return {};
}

// A page proven once is not decoded again when it is added, so a proof must hold for exactly the
// version of the file it read and for nothing a caller merely claims.
class ProvenPages : public ::testing::Test {
 protected:
  void SetUp() override {
    int code = -1;
    doc = i2pdf_newfile(0, (dir / "out.pdf").c_str(), &code);
    ASSERT_NE(doc, nullptr);
  }
  void TearDown() override { EXPECT_EQ(i2pdf_endfile(&doc), 0); }
  // A page written in an earlier clock tick than now, so that its version can be trusted.
  fs::path settledPage(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    writeFile(dir / name, bytes);
    waitForTheClockToPassTheChangeOf(dir / name);
    return dir / name;
  }
  static bool isProven(const fs::path& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool proven = dobrelant::native::provenPageChecksum(fd).has_value();
    close(fd);
    return proven;
  }
  TempDir dir;
  i2pdf_doc* doc = nullptr;
};

TEST_F(ProvenPages, ProvesOnlyWholeRegularFilesThatDecode) {
  const auto intact = makeJpeg(JpegToMake{.width = 160, .height = 120});
  EXPECT_TRUE(proveJpegPage(settledPage("intact.jpg", intact).c_str()));
  for (const JpegDamage& damage : damagesOnlyADecodeFinds()) {
    SCOPED_TRACE(damage.name);
    auto bytes = intact;
    damage.apply(bytes);
    EXPECT_FALSE(proveJpegPage(settledPage("damaged.jpg", bytes).c_str()));
  }
  const std::vector<std::uint8_t> cutShort(intact.begin(), intact.begin() + static_cast<long>(intact.size() / 2));
  EXPECT_FALSE(proveJpegPage(settledPage("cut.jpg", cutShort).c_str()));
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(proveJpegPage((dir / "fifo").c_str()));
  EXPECT_FALSE(proveJpegPage((dir / "missing.jpg").c_str()));
}

TEST_F(ProvenPages, APageRewrittenAfterItsProofIsDecodedAgainWhenAdded) {
  const auto intact = makeJpeg(JpegToMake{.width = 160, .height = 120});
  const auto damaged = damagedKeepingItsLength(intact);
  ASSERT_FALSE(damaged.empty());
  const fs::path page = settledPage("page.jpg", intact);
  ASSERT_TRUE(proveJpegPage(page.c_str()));
  rewriteInPlaceKeepingTimes(page, damaged);
  EXPECT_FALSE(isProven(page));
  EXPECT_EQ(i2pdf_addjpeg(doc, page.c_str(), 0), I2PDF_ERR_INVALID);
}

TEST_F(ProvenPages, OnlyAFileHoldingExactlyTheEncodedBytesIsRecorded) {
  const auto intact = makeJpeg(JpegToMake{.width = 160, .height = 120});
  const auto damaged = damagedKeepingItsLength(intact);
  const fs::path page = settledPage("page.jpg", damaged);
  dobrelant::native::recordPageWrittenByOurEncoder(page.c_str(), intact);
  EXPECT_FALSE(isProven(page));
  EXPECT_EQ(i2pdf_addjpeg(doc, page.c_str(), 0), I2PDF_ERR_INVALID);
  const fs::path own = settledPage("own.jpg", intact);
  dobrelant::native::recordPageWrittenByOurEncoder(own.c_str(), intact);
  EXPECT_TRUE(isProven(own));
  EXPECT_EQ(i2pdf_addjpeg(doc, own.c_str(), 0), 0);
}

// Proofs run ahead on several threads; the pages they could not prove are refused when added,
// in their order, as without them.
TEST_F(ProvenPages, ProofsAheadLeaveTheRefusalsToTheAdds) {
  const auto intact = makeJpeg(JpegToMake{.width = 160, .height = 120});
  const auto damaged = damagedKeepingItsLength(intact);
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) {
    names.push_back(settledPage("page" + std::to_string(i) + ".jpg", i == 7 ? damaged : intact).string());
  }
  std::vector<const char*> paths;
  for (const std::string& name : names) paths.push_back(name.c_str());
  paths.push_back(nullptr);
  dobrelant::native::proveJpegPages(paths.data(), static_cast<std::int32_t>(paths.size()));
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(isProven(names[i]), i != 7);
    EXPECT_EQ(i2pdf_addjpeg(doc, paths[i], 0), i == 7 ? I2PDF_ERR_INVALID : 0);
  }
}

// A page our encoder wrote is not opened by the proofs that run ahead, which trust its record as
// its path names it; a rewrite after the record makes another version, which its add decodes.
TEST_F(ProvenPages, AnEncodedPageRewrittenAfterItsRecordIsRefusedThoughProofsRanAhead) {
  const auto intact = makeJpeg(JpegToMake{.width = 160, .height = 120});
  const auto damaged = damagedKeepingItsLength(intact);
  ASSERT_FALSE(damaged.empty());
  const fs::path fresh = dir / "fresh.jpg";
  writeFile(fresh, intact);
  dobrelant::native::recordPageWrittenByOurEncoder(fresh.c_str(), intact);
  const fs::path rewritten = settledPage("rewritten.jpg", intact);
  dobrelant::native::recordPageWrittenByOurEncoder(rewritten.c_str(), intact);
  rewriteInPlaceKeepingTimes(rewritten, damaged);
  const std::vector<const char*> paths{fresh.c_str(), rewritten.c_str()};
  dobrelant::native::proveJpegPages(paths.data(), static_cast<std::int32_t>(paths.size()));
  EXPECT_FALSE(isProven(rewritten));
  EXPECT_EQ(i2pdf_addjpeg(doc, fresh.c_str(), 0), 0);
  EXPECT_EQ(i2pdf_addjpeg(doc, rewritten.c_str(), 0), I2PDF_ERR_INVALID);
}

// A page may grow between the measure of its size and the read of its content. A file the system
// measures as empty and reads as the program's command line shows that without a race: its record
// must be refused by what the read gives, never by reading on past the encoded bytes.
TEST_F(ProvenPages, AFileThatReadsLongerThanItMeasuredIsNotRecordedNorComparedPastTheBytes) {
  const fs::path growing = "/proc/self/cmdline";
  std::ifstream in(growing, std::ios::binary);
  const std::vector<std::uint8_t> content{std::istreambuf_iterator<char>(in), {}};
  ASSERT_FALSE(content.empty());
  ASSERT_EQ(fs::file_size(growing), 0U);
  waitForTheClockToPassTheChangeOf(growing);
  // Encoded bytes of the measured length (none), laid before what the file reads, and at the end
  // of their own allocation (where a read past them is an overflow that AddressSanitizer names).
  const auto endOfItsAllocation = std::make_unique<std::uint8_t[]>(1);
  const struct {
    const char* name;
    std::span<const std::uint8_t> bytes;
  } cases[] = {
      {"before the content", std::span<const std::uint8_t>(content.data(), 0)},
      {"at the end of their allocation", std::span<const std::uint8_t>(endOfItsAllocation.get() + 1, 0)},
  };
  for (const auto& encoded : cases) {
    SCOPED_TRACE(encoded.name);
    dobrelant::native::recordPageWrittenByOurEncoder(growing.c_str(), encoded.bytes);
    EXPECT_FALSE(isProven(growing));
  }
}

}  // namespace
