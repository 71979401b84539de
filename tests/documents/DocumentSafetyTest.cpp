#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "native/imagehelper/DocumentFailure.h"
#include "native/imagehelper/ImageHelper.h"
#include "tests/pdf/fixtures/DamagedJpegs.h"
#include "tests/pdf/fixtures/PdfDocuments.h"
#include "tests/support/BoundedChild.h"
#include "tests/support/HangBound.h"
#include "tests/support/FewDescriptors.h"
#include "tests/support/SmallFilesystem.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"

namespace {

using namespace dobrelant::testing;
namespace fs = std::filesystem;

using FlatBuild = int32_t (*)(ImageHelperHandle, const char*, char**, int32_t, const char*, int32_t, int32_t, int32_t);

struct Builder {
  const char* name;
  FlatBuild build;
  const char* output;
  const char* damageReason;  // the words of its failure for a page whose data is damaged
};

void PrintTo(const Builder& builder, std::ostream* out) { *out << builder.name; }

const std::vector<std::uint8_t> kEarlierDocument = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};

// Both builders, driven through the flat functions a host calls, with hostile outputs and pages.
class DocumentSafety : public ::testing::TestWithParam<Builder> {
 protected:
  void SetUp() override { handle = ImageHelper_Init(); }
  void TearDown() override { ImageHelper_UInit(handle); }

  int build(std::vector<std::string> pages, const fs::path& output, int resolution = 200) {
    std::vector<char*> pointers;
    for (auto& page : pages) pointers.push_back(page.data());
    return GetParam().build(handle, dir.path().c_str(), pointers.data(), static_cast<int32_t>(pointers.size()),
                            output.c_str(), resolution, resolution, 40);
  }
  fs::path output() const { return dir / GetParam().output; }
  std::vector<std::string> pages(int count, int width = 64, int height = 48) {
    std::vector<JpegToMake> pictures(static_cast<size_t>(count));
    for (auto& picture : pictures) {
      picture.width = width;
      picture.height = height;
    }
    return writeJpegPages(dir.path(), pictures);
  }
  // A valid page whose bytes `damage` changes.
  std::string damagedPage(const std::string& name, void (*damage)(std::vector<std::uint8_t>&)) {
    auto bytes = makeJpeg(JpegToMake{.width = 160, .height = 120});
    damage(bytes);
    writeFile(dir / name, bytes);
    return (dir / name).string();
  }

  TempDir dir;
  ImageHelperHandle handle = nullptr;
};

TEST_P(DocumentSafety, AnOutputThatIsOneOfThePagesIsRefusedAndThePageSurvives) {
  const auto list = pages(2);
  const auto original = readFile(list[1]);
  fs::create_symlink(list[1], dir / "link.jpg");
  for (const fs::path& output : {fs::path(list[1]), dir / "." / fs::path(list[1]).filename(), dir / "link.jpg"}) {
    SCOPED_TRACE(output.string());
    EXPECT_NE(build(list, output), 0);
    EXPECT_EQ(readFile(list[1]), original);
  }
}

// The document is written beside its final name first; that name must fit wherever the final one does.
TEST_P(DocumentSafety, AnOutputWhoseNameIsAsLongAsTheFolderAllowsIsWritten) {
  const auto list = pages(2);
  for (const std::size_t length : {236U, 250U, 255U}) {
    SCOPED_TRACE(length);
    const std::string extension = fs::path(GetParam().output).extension().string();
    const fs::path output = dir / (std::string(length - extension.size(), 'o') + extension);
    EXPECT_EQ(build(list, output), 0);
    EXPECT_GT(fs::file_size(output), 0U);
    EXPECT_EQ(folderEntries(dir.path()).size(), 3U);  // the two pages and the document
    fs::remove(output);
  }
}

// Two descriptors are left: enough to probe the folder and to open the document, none for a page.
TEST_P(DocumentSafety, APageThatCannotBeOpenedForWantOfDescriptorsIsNotBlamed) {
  const auto list = pages(2);
  int result = 0;
  {
    FewDescriptors few(2);
    result = build(list, output());
  }
  EXPECT_NE(result, 0);
  EXPECT_NE(dobrelant::native::lastDocumentFailure().find("the process is out of file descriptors"), std::string::npos)
      << dobrelant::native::lastDocumentFailure();
  EXPECT_EQ(build(list, output()), 0) << dobrelant::native::lastDocumentFailure();
}

TEST_P(DocumentSafety, AFailedBuildKeepsTheEarlierDocumentAndLeavesNoPartialFile) {
  auto list = pages(2);
  writeFile(output(), kEarlierDocument);
  list.push_back((dir / "missing.jpg").string());
  EXPECT_NE(build(list, output()), 0);
  EXPECT_EQ(readFile(output()), kEarlierDocument);
  EXPECT_EQ(folderEntries(dir.path()).size(), 3U);  // the two pages and the earlier document
}

TEST_P(DocumentSafety, AFullDiskKeepsTheEarlierDocumentAndLeavesNoPartialFile) {
  const auto list = pages(8, 320, 240);
  std::uintmax_t largestPage = 0;
  for (const auto& page : list) largestPage = std::max(largestPage, fs::file_size(page));
  ASSERT_EQ(build(list, output()), 0);
  const auto room = std::max<std::uintmax_t>(2 * largestPage, 16384);
  ASSERT_GT(fs::file_size(output()), room) << "the document must not fit";

  SmallFilesystem full(room);
  writeFile(full / "out", kEarlierDocument);
  EXPECT_NE(build(list, full / "out"), 0);
  EXPECT_EQ(readFile(full / "out"), kEarlierDocument);
  EXPECT_EQ(folderEntries(full.path()), std::vector<std::string>{"out"});
}

TEST_P(DocumentSafety, DamagedPagesAreRefused) {
  struct Damage {
    const char* name;
    void (*apply)(std::vector<std::uint8_t>&);
  };
  const Damage damages[] = {
      {"no image data", [](auto& b) { b.resize(markerAt(b, 0xDA)); b.insert(b.end(), {0xFF, 0xD9}); }},
      {"half of it", [](auto& b) { b.resize(b.size() / 2); }},
      {"cut before its end marker", [](auto& b) { b.resize(b.size() - 40); }},
      {"a segment running past the end", [](auto& b) { const size_t at = markerAt(b, 0xDB); b[at + 2] = 0xFF; }},
  };
  const auto good = pages(1);
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.name);
    const std::string page = damagedPage("damaged.jpg", damage.apply);
    EXPECT_NE(build({good[0], page}, output()), 0);
    EXPECT_FALSE(fs::exists(output()));
  }
  for (const auto& damage : damagesOnlyADecodeFinds()) {
    SCOPED_TRACE(damage.name);
    const std::string page = damagedPage("damaged.jpg", damage.apply);
    EXPECT_NE(build({good[0], page}, output()), 0);
    EXPECT_FALSE(fs::exists(output()));
  }
}

// Padding changes no pixel: the TIFF builder, which decodes every page anew, writes the very
// document the unpadded pages make.
TEST_P(DocumentSafety, PaddedPagesAreTakenAsTheirPictures) {
  const auto intact = makeJpeg(JpegToMake{.width = 160, .height = 120});
  writeFile(dir / "intact.jpg", intact);
  ASSERT_EQ(build({(dir / "intact.jpg").string()}, output()), 0);
  const auto unpadded = readFile(output());
  for (const auto& padding : paddingsThatChangeNoPixel()) {
    SCOPED_TRACE(padding.name);
    auto bytes = intact;
    padding.apply(bytes);
    writeFile(dir / "padded.jpg", bytes);
    ASSERT_EQ(build({(dir / "padded.jpg").string()}, output()), 0);
    if (std::string(GetParam().name) == "Tiff") {
      EXPECT_EQ(readFile(output()), unpadded);
    }
  }
}

// The PDF builder embeds its pages unchanged, and inks fit neither the file's colour space nor its
// RGB output intent; the TIFF builder decodes every page and stores inks as colour.
TEST_P(DocumentSafety, CmykPagesAreRefusedInAPdfAndTakenAsColourInATiff) {
  const auto good = pages(1);
  const bool taken = std::string(GetParam().name) == "Tiff";
  for (const bool ycck : {false, true}) {
    SCOPED_TRACE(ycck ? "YCCK" : "CMYK");
    writeFile(dir / "cmyk.jpg", makeJpeg(JpegToMake{.components = 4, .ycck = ycck}));
    EXPECT_EQ(build({good[0], (dir / "cmyk.jpg").string()}, output()) == 0, taken);
    EXPECT_EQ(fs::exists(output()), taken);
    fs::remove(output());
  }
}

TEST_P(DocumentSafety, APageClaimingMoreThanTwoHundredMegapixelsIsRefused) {
  const std::string page = damagedPage("huge.jpg", [](auto& bytes) {
    const size_t frame = markerAt(bytes, 0xC0);
    for (size_t at : {frame + 5, frame + 7}) {  // height, then width: 65000 each
      bytes[at] = 65000 >> 8;
      bytes[at + 1] = 65000 & 0xFF;
    }
  });
  EXPECT_NE(build({page}, output()), 0);
  EXPECT_FALSE(fs::exists(output()));
}

// A page of a few hundred bytes that declares 14000 x 14000 pixels, bare or padded to 1.3 MB, is
// refused with a reason before its memory is taken (in several scans from its header, in one at its
// first damaged row), in a child that may grow by no more than a twentieth of the coefficients
// libjpeg would take for it.
TEST_P(DocumentSafety, APageFarLargerThanItsDataCouldHoldIsRefusedBeforeItsMemoryIsTaken) {
  constexpr std::size_t kGrowth = std::size_t{58} << 20;
  for (const auto& huge : hugeDeclaredPictures()) {
    SCOPED_TRACE(huge.name);
    writeFile(dir / "huge.jpg", huge.bytes);
    const bool progressive = huge.name.starts_with("progressive");
    const std::string reason = progressive ? "more pixels than its scan data proves" : GetParam().damageReason;
    const auto outcome = runBoundedChild(
        [&] {
          const std::size_t start = ownResidentBytes();
          if (build({(dir / "huge.jpg").string()}, output()) == 0) return 1;
          if (dobrelant::native::lastDocumentFailure().find(reason) == std::string::npos) return 2;
          return peakResidentBytes() - start <= kGrowth ? 0 : 3;
        },
        hangBound(), ownResidentBytes() + kGrowth);
    EXPECT_TRUE(outcome.exitedWith(0)) << describe(outcome);
    EXPECT_FALSE(fs::exists(output()));
  }
}

TEST_P(DocumentSafety, FifosAsPageOrOutputAreRefusedWithoutWaiting) {
  const auto list = pages(1);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_NE(build({list[0], (dir / "fifo").string()}, output()), 0);
  EXPECT_FALSE(fs::exists(output()));
  EXPECT_NE(build(list, dir / "fifo"), 0);
  EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
}

TEST_P(DocumentSafety, EightThreadsBuildingInOneWorkingFolderAllSucceed) {
  const auto list = pages(2);
  constexpr int kThreads = 8;
  constexpr int kBuildsEach = 5;
  std::atomic<int> failed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const fs::path own = dir / ("out" + std::to_string(t) + GetParam().output);
      for (int i = 0; i < kBuildsEach; ++i) {
        if (build(list, own) != 0) ++failed;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(folderEntries(dir.path()).size(), 2U + kThreads);
}

INSTANTIATE_TEST_SUITE_P(Builders, DocumentSafety,
                         ::testing::Values(Builder{"Tiff", ImageHelper_CreateTiffFileFromJpegArray, "out.tif",
                                                   "Unable to decode jpeg file"},
                                           Builder{"Pdf", ImageHelper_CreatePdfFileFromJpegArray, "out.pdf",
                                                   "its image data is damaged"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
