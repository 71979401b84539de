#include "platform/crypto/AesCbc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"

namespace dobrelant::crypto {
namespace {

std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

const std::vector<std::uint8_t> key = bytesOf("0123456789abcdef0123456789ABCDEF");
const std::vector<std::uint8_t> iv = bytesOf("fedcba9876543210");

std::vector<std::uint8_t> pattern(std::size_t size) {
  std::vector<std::uint8_t> data(size);
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 31 + 7);
  return data;
}

std::string hex(std::span<const std::uint8_t> bytes) {
  std::string text;
  char digits[3];
  for (auto byte : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", byte);
    text += digits;
  }
  return text;
}

TEST(AesCbc, RoundTripsEveryPaddingLength) {
  for (std::size_t size : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 4096u, 100000u}) {
    SCOPED_TRACE(size);
    const auto plain = pattern(size);
    const auto sealed = aes256CbcEncrypt(key, iv, plain);
    ASSERT_EQ(sealed.status, CipherStatus::success);
    // PKCS#7 always adds between 1 and 16 bytes, to a whole number of blocks.
    EXPECT_EQ(sealed.bytes.size(), (size / aesBlockSize + 1) * aesBlockSize);
    const auto opened = aes256CbcDecrypt(key, iv, sealed.bytes);
    ASSERT_EQ(opened.status, CipherStatus::success);
    EXPECT_EQ(opened.bytes, plain);
  }
}

TEST(AesCbc, RejectsWrongSizesAndBrokenCiphertext) {
  const auto sealed = aes256CbcEncrypt(key, iv, pattern(40)).bytes;
  auto otherKey = key;
  otherKey[0] ^= 0x01;
  const std::vector<std::uint8_t> shortKey(key.begin(), key.begin() + 16);
  const std::vector<std::uint8_t> shortIv(iv.begin(), iv.begin() + 8);
  const std::vector<std::uint8_t> partialBlock(sealed.begin(), sealed.end() - 1);

  struct Case {
    const char* name;
    CipherResult result;
    CipherStatus expected;
  } cases[] = {
      {"16-byte key", aes256CbcDecrypt(shortKey, iv, sealed), CipherStatus::keySizeError},
      {"8-byte iv", aes256CbcDecrypt(key, shortIv, sealed), CipherStatus::ivSizeError},
      {"other key", aes256CbcDecrypt(otherKey, iv, sealed), CipherStatus::decodeError},
      {"partial block", aes256CbcDecrypt(key, iv, partialBlock), CipherStatus::decodeError},
      {"one byte", aes256CbcDecrypt(key, iv, std::vector<std::uint8_t>{0x42}), CipherStatus::decodeError},
      {"nothing", aes256CbcDecrypt(key, iv, {}), CipherStatus::decodeError},
      {"encrypt, short key", aes256CbcEncrypt(shortKey, iv, sealed), CipherStatus::keySizeError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.result.status, c.expected);
    EXPECT_TRUE(c.result.bytes.empty());
  }
}

// The openssl command line is an independent implementation of the same cipher and padding.
TEST(AesCbc, AgreesWithTheOpensslCommand) {
  if (!testing::haveProgram("openssl")) GTEST_SKIP() << "openssl is not installed";
  testing::TempDir dir;
  const auto plain = pattern(1000);
  {
    std::ofstream out(dir / "plain", std::ios::binary);
    out.write(reinterpret_cast<const char*>(plain.data()), static_cast<std::streamsize>(plain.size()));
  }
  const std::string command = "openssl enc -aes-256-cbc -K " + hex(key) + " -iv " + hex(iv) + " -in " +
                              (dir / "plain").string() + " -out " + (dir / "sealed").string();
  ASSERT_EQ(testing::runCommand(command), 0);
  std::ifstream in(dir / "sealed", std::ios::binary);
  const std::vector<std::uint8_t> theirs((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  EXPECT_EQ(aes256CbcEncrypt(key, iv, plain).bytes, theirs);
  const auto opened = aes256CbcDecrypt(key, iv, theirs);
  ASSERT_EQ(opened.status, CipherStatus::success);
  EXPECT_EQ(opened.bytes, plain);
}

TEST(AesCbc, RandomBytesDiffer) {
  std::vector<std::uint8_t> first(16), second(16);
  ASSERT_TRUE(randomBytes(first));
  ASSERT_TRUE(randomBytes(second));
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace dobrelant::crypto
