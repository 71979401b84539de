#include "services/assets/AssetsHandler.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <thread>

#include "platform/crypto/AesCbc.h"
#include "services/assets/AssetFormat.h"
#include "services/assets/AssetKey.h"
#include "services/assets/ZlibStream.h"
#include "tests/assets/AssetTestSupport.h"
#include "tests/support/BoundedChild.h"
#include "tests/support/HangBound.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"

namespace dobrelant::services {
namespace {

using Error = AssetsHandler::AssetsHandlerError;
using testing::bytesOf;
using testing::noise;
using testing::writeBytes;

constexpr std::string_view testKey = "The key of the asset loader test";

// A resource bundle of the test's own, in place of the library's.
class AssetsHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(setAssetKey(testKey));
    setenv("DOBRELANT_RESOURCES", bundle.path().c_str(), 1);
  }
  void TearDown() override { unsetenv("DOBRELANT_RESOURCES"); }

  void addAsset(const std::string& name, const std::vector<std::uint8_t>& model) {
    writeBytes(bundle / name, *sealAsset(model, bytesOf(testKey)));
  }

  testing::TempDir bundle;
};

// The model sealed under another key as the library seals it, under the first IV of a fixed series
// with which the test key's decryption ends as `underTestKey`. Under a random IV the outcome is
// chance: about one file in 256 ends in valid padding under any key, and gets as far as inflating.
std::vector<std::uint8_t> sealedUnderAnotherKey(const std::vector<std::uint8_t>& model, std::string_view otherKey,
                                                crypto::CipherStatus underTestKey) {
  const auto stream = *deflateZlibStream(model);
  for (unsigned series = 0; series < 4096; ++series) {
    std::vector<std::uint8_t> iv(assetIvSize);
    iv[0] = static_cast<std::uint8_t>(series >> 8);
    iv[1] = static_cast<std::uint8_t>(series);
    const auto sealed = crypto::aes256CbcEncrypt(bytesOf(otherKey), iv, stream);
    if (crypto::aes256CbcDecrypt(bytesOf(testKey), iv, sealed.bytes).status != underTestKey) continue;
    iv.insert(iv.end(), sealed.bytes.begin(), sealed.bytes.end());
    return iv;
  }
  ADD_FAILURE() << "no IV of the series gives that outcome under the test key";
  return {};
}

std::optional<Error> loaderError(const AssetsHandler::LoadResult& result) {
  const auto* error = std::get_if<foundation::PlatformError>(&result);
  return error != nullptr ? AssetsHandler::errorCase(*error) : std::nullopt;
}

TEST_F(AssetsHandlerTest, LoadsTheModelOfANamedResource) {
  const auto model = noise(70000);
  addAsset("model.norvelta", model);
  const auto result = AssetsHandler::loadAsset("model.norvelta");
  ASSERT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(result));
  EXPECT_EQ(std::get<std::vector<std::uint8_t>>(result), model);
}

TEST_F(AssetsHandlerTest, NamesOutsideTheBundleAreNotFound) {
  testing::TempDir outside;
  writeBytes(outside / "secret.norvelta", *sealAsset(noise(100), bytesOf(testKey)));
  const std::string escape = "../" + outside.path().filename().string() + "/secret.norvelta";
  const std::string absolute = (outside / "secret.norvelta").string();
  for (const std::string& name : {std::string("missing.norvelta"), std::string(), std::string("."),
                                  std::string(".."), escape, absolute, std::string("model.norvelta\0x", 16)}) {
    SCOPED_TRACE(name);
    const auto result = AssetsHandler::loadAsset(name);
    EXPECT_EQ(loaderError(result), Error::resourceNotFound);
    const auto& error = std::get<foundation::PlatformError>(result);
    EXPECT_EQ(error.domain, "AssetsHandler.AssetsHandlerError");
    EXPECT_EQ(error.code, 3);
    EXPECT_EQ(error.description, "The model asset is not in the resource bundle: " + bundle.path().string())
        << "it names the folder it looked in";
  }
}

TEST_F(AssetsHandlerTest, BadFilesGiveTheLoadersErrors) {
  writeBytes(bundle / "short.norvelta", std::vector<std::uint8_t>(16, 0));
  writeBytes(bundle / "empty.norvelta", {});
  writeBytes(bundle / "odd.norvelta", std::vector<std::uint8_t>(17, 0));
  constexpr std::string_view otherKey = "Some other key, also of 32 bytes";
  writeBytes(bundle / "foreign.norvelta",
             sealedUnderAnotherKey(noise(500), otherKey, crypto::CipherStatus::decodeError));
  // The rare foreign file that the test key unpads by chance: its inflating fails instead.
  writeBytes(bundle / "foreign-unpadded.norvelta",
             sealedUnderAnotherKey(noise(500), otherKey, crypto::CipherStatus::success));
  EXPECT_EQ(loaderError(AssetsHandler::loadAsset("short.norvelta")), Error::dataTooShort);
  EXPECT_EQ(loaderError(AssetsHandler::loadAsset("empty.norvelta")), Error::dataTooShort);
  EXPECT_EQ(loaderError(AssetsHandler::loadAsset("odd.norvelta")), Error::decryptionFailed);
  EXPECT_EQ(loaderError(AssetsHandler::loadAsset("foreign.norvelta")), Error::decryptionFailed);
  EXPECT_EQ(loaderError(AssetsHandler::loadAsset("foreign-unpadded.norvelta")), Error::decompressionFailed);
}

// A host that packed its model under its own key and runs without it (or the other way round)
// is told which setting chooses the key, whichever of the two checks the foreign file fails.
TEST_F(AssetsHandlerTest, AnAssetOfAnotherKeyNamesTheKeySetting) {
  constexpr std::string_view otherKey = "Some other key, also of 32 bytes";
  for (const auto outcome : {crypto::CipherStatus::decodeError, crypto::CipherStatus::success}) {
    SCOPED_TRACE(outcome == crypto::CipherStatus::success ? "unpadded by chance" : "padding refused");
    writeBytes(bundle / "foreign.norvelta", sealedUnderAnotherKey(noise(500), otherKey, outcome));
    const auto result = AssetsHandler::loadAsset("foreign.norvelta");
    const auto* error = std::get_if<foundation::PlatformError>(&result);
    ASSERT_NE(error, nullptr);
    EXPECT_NE(error->description.find("DOBRELANT_ASSET_KEY"), std::string::npos) << error->description;
  }
}

TEST_F(AssetsHandlerTest, AnUnreadableResourceGivesThePlatformsReadError) {
  std::filesystem::create_directory(bundle / "folder.norvelta");
  const auto result = AssetsHandler::loadAsset("folder.norvelta");
  ASSERT_TRUE(std::holds_alternative<foundation::PlatformError>(result));
  const auto& error = std::get<foundation::PlatformError>(result);
  EXPECT_EQ(error.domain, "POSIX");
  EXPECT_EQ(error.code, EISDIR);
  EXPECT_FALSE(AssetsHandler::errorCase(error));
}

// What a load in a child process came to, as its exit status: the errno of a read error, or one of
// these.
constexpr int kLoaded = 200;
constexpr int kOtherFailure = 201;

int loadOutcome(const std::string& name) {
  const auto result = AssetsHandler::loadAsset(name);
  if (std::holds_alternative<std::vector<std::uint8_t>>(result)) return kLoaded;
  const auto& error = std::get<foundation::PlatformError>(result);
  return error.domain == "POSIX" && error.code > 0 && error.code < kLoaded ? error.code : kOtherFailure;
}

// A FIFO would block the load for ever and a link to an endless device would fill the memory, so
// the loads run in a child that is stopped when it hangs or grows.
TEST_F(AssetsHandlerTest, FilesThatAreNotRegularOrTooLongAreRefusedWithoutBlockingOrGrowing) {
  namespace fs = std::filesystem;
  ASSERT_EQ(mkfifo((bundle / "fifo.norvelta").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", bundle / "zero.norvelta");
  fs::create_symlink(bundle / "fifo.norvelta", bundle / "fifo-link.norvelta");
  addAsset("real.norvelta", noise(1000));
  fs::create_symlink(bundle / "real.norvelta", bundle / "real-link.norvelta");
  // A sparse file one byte longer than any asset can be: it costs no disk, and the size alone refuses it.
  writeBytes(bundle / "long.norvelta", {});
  fs::resize_file(bundle / "long.norvelta", assetMaximumFileSize() + 1);

  const struct {
    const char* name;
    int outcome;
  } cases[] = {
      {"fifo.norvelta", EINVAL},      {"zero.norvelta", EINVAL},   {"fifo-link.norvelta", EINVAL},
      {"long.norvelta", EFBIG},       {"real-link.norvelta", kLoaded},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto outcome = testing::runBoundedChild([&] { return loadOutcome(c.name); }, testing::hangBound(),
                                                  std::size_t{1} << 30);
    EXPECT_TRUE(outcome.exitedWith(c.outcome)) << testing::describe(outcome);
  }
  // The one case that cannot hang, in this process: the platform's error, phrased by the loader.
  const auto refused = AssetsHandler::loadAsset("long.norvelta");
  ASSERT_TRUE(std::holds_alternative<foundation::PlatformError>(refused));
  const auto& error = std::get<foundation::PlatformError>(refused);
  EXPECT_EQ(error.description, "The model asset could not be read: File too large");
  EXPECT_FALSE(AssetsHandler::errorCase(error));
}

TEST_F(AssetsHandlerTest, TheKeyCanBeReplacedButOnlyByA32ByteKey) {
  const auto model = noise(300);
  writeBytes(bundle / "other.norvelta", sealedUnderAnotherKey(model, "Another host's key of 32 bytes!!",
                                                              crypto::CipherStatus::decodeError));
  EXPECT_EQ(loaderError(AssetsHandler::loadAsset("other.norvelta")), Error::decryptionFailed);
  EXPECT_FALSE(setAssetKey("too short"));
  EXPECT_EQ(assetKey(), bytesOf(testKey));
  ASSERT_TRUE(setAssetKey("Another host's key of 32 bytes!!"));
  EXPECT_EQ(std::get<std::vector<std::uint8_t>>(AssetsHandler::loadAsset("other.norvelta")), model);
}

// An asset made without any of the library's code: Python's zlib and the openssl command.
TEST_F(AssetsHandlerTest, OpensAnAssetMadeByIndependentTools) {
  if (!testing::haveProgram("openssl") || !testing::haveProgram("/usr/bin/python3")) {
    GTEST_SKIP() << "openssl or python3 is not installed";
  }
  const auto model = noise(20000);
  writeBytes(bundle / "model.bin", model);
  std::string hexKey;
  for (unsigned char c : testKey) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", c);
    hexKey += digits;
  }
  std::vector<std::uint8_t> iv(16);
  for (std::size_t i = 0; i < iv.size(); ++i) iv[i] = static_cast<std::uint8_t>(i);
  writeBytes(bundle / "made.norvelta", iv);
  const auto dir = bundle.path().string();
  const std::string command =
      "/usr/bin/python3 -c \"import sys,zlib; sys.stdout.buffer.write(zlib.compress(open('" + dir +
      "/model.bin','rb').read()))\" | openssl enc -aes-256-cbc -K " + hexKey +
      " -iv 000102030405060708090a0b0c0d0e0f >> " + dir + "/made.norvelta";
  std::string output;
  ASSERT_EQ(testing::runCommand(command, &output), 0) << output;
  const auto result = AssetsHandler::loadAsset("made.norvelta");
  ASSERT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(result));
  EXPECT_EQ(std::get<std::vector<std::uint8_t>>(result), model);
}

TEST_F(AssetsHandlerTest, LoadsOnManyThreadsAtOnce) {
  const auto model = noise(50000);
  addAsset("shared.norvelta", model);
  std::vector<std::thread> threads;
  std::atomic<int> matches{0};
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      for (int round = 0; round < 5; ++round) {
        const auto result = AssetsHandler::loadAsset("shared.norvelta");
        if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&result); bytes && *bytes == model) ++matches;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(matches, 40);
}

}  // namespace
}  // namespace dobrelant::services
