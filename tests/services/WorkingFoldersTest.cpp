#include <gtest/gtest.h>

#include <fstream>

#include "platform/foundation/Console.h"
#include "services/core/Config.h"
#include "services/imghelper/ImgHelper.h"
#include "tests/services/ServiceTest.h"

namespace dobrelant::services {
namespace {

namespace fs = std::filesystem;
using S = Config::CaptureSupport;

class WorkingFoldersTest : public testing::ServiceTest {
 public:
  ImgHelper& helper = ImgHelper::shared();

  fs::path plainFile(const std::string& name) {
    const fs::path path = work / name;
    std::ofstream(path) << "user data";
    return path;
  }
  fs::path defaultFolder() const { return documents.path() / "DobrelantDemoWorking1"; }
};

TEST_F(WorkingFoldersTest, ExistingFolderPassesSilentlyAndKeepsTheUsersFiles) {
  const fs::path userFile = plainFile("test.txt");
  EXPECT_TRUE(helper.validateDirectory(work.path().string()));
  EXPECT_EQ(ImgHelper::LastError(), "");
  EXPECT_EQ(S::LastLogInfo(), "");
  EXPECT_EQ(testing::folderEntries(work.path()), std::vector<std::string>{"test.txt"});
  std::ifstream in(userFile);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "user data");
}

struct FolderCase {
  const char* name;
  std::function<std::string(WorkingFoldersTest&)> path;
  bool accepted;
  const char* message;
  bool existsAfter;
};

TEST_F(WorkingFoldersTest, ValidateDirectoryCreatesOrRefusesWithItsMessage) {
  const FolderCase cases[] = {
      {"missing folder, parent exists", [](auto& t) { return (t.work / "new").string(); }, true,
       "OutputPath does not exists, Creating the directory.", true},
      {"missing parent", [](auto& t) { return (t.work / "a" / "b").string(); }, false, "Unable to create Directory",
       false},
      {"plain file", [](auto& t) { return t.plainFile("page.JPEG").string(); }, false, "Unable to create test file.",
       true},
      {"under a plain file", [](auto& t) { return (t.plainFile("f") / "sub").string(); }, false,
       "Unable to create Directory", false},
      {"empty path", [](auto&) { return std::string(); }, false, "Unable to create Directory", false},
  };
  for (const auto& c : cases) {
    ImgHelper::setLastError("");
    S::setLastLogInfo("");
    const std::string path = c.path(*this);
    EXPECT_EQ(helper.validateDirectory(path), c.accepted) << c.name;
    EXPECT_EQ(ImgHelper::LastError(), c.message) << c.name;
    EXPECT_EQ(S::LastLogInfo(), c.message) << c.name;
    std::error_code ignored;
    EXPECT_EQ(fs::exists(path, ignored), c.existsAfter) << c.name;
  }
}

// The message is fixed; the line before it says why no file could be made, in the system's words.
TEST_F(WorkingFoldersTest, AFolderWhereNoFileCanBeMadeSaysWhyOnTheConsole) {
  const fs::path file = plainFile("page.JPEG");
  std::vector<std::string> lines;
  foundation::setConsoleSink([&](std::string_view line) { lines.emplace_back(line); });
  const bool accepted = helper.validateDirectory(file.string());
  foundation::resetConsoleSink();
  EXPECT_FALSE(accepted);
  EXPECT_EQ(lines, (std::vector<std::string>{file.string() + ": Not a directory", "Unable to create test file."}));
  EXPECT_EQ(ImgHelper::LastError(), "Unable to create test file.");
  EXPECT_EQ(S::LastLogInfo(), "Unable to create test file.");
}

TEST_F(WorkingFoldersTest, DefaultFolderIsCreatedOnceUnderDocuments) {
  EXPECT_EQ(helper.defaultWorkingDirectory(), defaultFolder().string());
  EXPECT_TRUE(fs::is_directory(defaultFolder()));
  EXPECT_TRUE(fs::is_empty(defaultFolder()));
  std::ofstream(defaultFolder() / "page.JPEG") << "x";
  EXPECT_EQ(helper.defaultWorkingDirectory(), defaultFolder().string());
  EXPECT_EQ(testing::folderEntries(defaultFolder()), std::vector<std::string>{"page.JPEG"});
  EXPECT_EQ(S::LastLogInfo(), "");
}

TEST_F(WorkingFoldersTest, DefaultFolderThatIsAPlainFileIsReturnedAsItIs) {
  std::ofstream(defaultFolder()) << "x";
  EXPECT_EQ(helper.defaultWorkingDirectory(), defaultFolder().string());
}

TEST_F(WorkingFoldersTest, UnusableDocumentsFolderGivesNoDefault) {
  const fs::path blocked = plainFile("documents");
  ::setenv("DOBRELANT_DOCUMENTS_DIR", blocked.c_str(), 1);
  EXPECT_EQ(helper.defaultWorkingDirectory(), "");
  EXPECT_EQ(S::LastLogInfo(), "Unable to create directory");
  EXPECT_EQ(ImgHelper::LastError(), "Unable to create directory");
}

TEST_F(WorkingFoldersTest, ReadingAnUnsetOutputPathSubstitutesTheDefaultOnce) {
  EXPECT_EQ(S::OutputPath(), defaultFolder().string());
  EXPECT_EQ(S::LastLogInfo(), "OutputPath is not Set. Using default path");
  S::setLastLogInfo("");
  EXPECT_EQ(S::OutputPath(), defaultFolder().string());
  EXPECT_EQ(S::LastLogInfo(), "");
}

TEST_F(WorkingFoldersTest, WritingOutputPathStoresOnlyUsableFolders) {
  const std::string good = (work / "pages").string();
  S::setOutputPath(good);
  EXPECT_EQ(S::OutputPath(), good);
  EXPECT_TRUE(fs::is_directory(good));

  S::setOutputPath((work / "missing" / "deeper").string());
  EXPECT_EQ(S::OutputPath(), good);
  EXPECT_EQ(S::LastLogInfo(), "Invalid OutputPath");
  EXPECT_EQ(ImgHelper::LastError(), "Unable to create Directory");
}

// The system would take the path only up to the NUL: an existing folder there would pass the
// probe and a missing one would be created, though neither is the folder the caller named.
TEST_F(WorkingFoldersTest, APathHoldingANulByteIsNeitherAcceptedNorCreated) {
  const std::string good = (work / "pages").string();
  S::setOutputPath(good);
  for (const fs::path& cut : {work.path(), work / "new"}) {
    SCOPED_TRACE(cut.string());
    const std::string path = cut.string() + std::string("\0/tail", 6);
    ImgHelper::setLastError("");
    EXPECT_FALSE(helper.validateDirectory(path));
    EXPECT_EQ(ImgHelper::LastError(), "Unable to create Directory");
    S::setOutputPath(path);
    EXPECT_EQ(S::OutputPath(), good);
    EXPECT_EQ(S::LastLogInfo(), "Invalid OutputPath");
  }
  EXPECT_FALSE(fs::exists(work / "new"));
}

}  // namespace
}  // namespace dobrelant::services
