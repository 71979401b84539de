#include "services/assets/AssetFormat.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "platform/crypto/AesCbc.h"
#include "services/assets/ZlibStream.h"
#include "tests/assets/AssetTestSupport.h"

namespace dobrelant::services {
namespace {

using Error = AssetsHandler::AssetsHandlerError;
using testing::bytesOf;
using testing::noise;

const std::vector<std::uint8_t> key = bytesOf("An asset key of 32 bytes, for us");
const std::vector<std::uint8_t> iv = bytesOf("sixteen byte iv!");

// An asset file around any plaintext, so each step of opening can be fed what breaks it.
std::vector<std::uint8_t> assetAround(const std::vector<std::uint8_t>& plaintext) {
  auto file = iv;
  const auto sealed = crypto::aes256CbcEncrypt(key, iv, plaintext);
  file.insert(file.end(), sealed.bytes.begin(), sealed.bytes.end());
  return file;
}

std::vector<std::uint8_t> rawDeflate(const std::vector<std::uint8_t>& data) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(data.size())));
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// A zlib stream of `mebibytes` MiB of zeros, made without ever holding them: one MiB is deflated
// after a full flush, which makes its compressed form independent of what came before, and that
// form is repeated. The stream has no end and no checksum: it is meant to be refused before those.
std::vector<std::uint8_t> zeroBomb(std::size_t mebibytes) {
  const std::vector<std::uint8_t> zeros(std::size_t{1} << 20);
  z_stream stream{};
  EXPECT_EQ(deflateInit(&stream, Z_BEST_COMPRESSION), Z_OK);
  std::vector<std::uint8_t> header(64), block(deflateBound(&stream, static_cast<uLong>(zeros.size())));
  stream.next_out = header.data();
  stream.avail_out = static_cast<uInt>(header.size());
  EXPECT_EQ(deflate(&stream, Z_FULL_FLUSH), Z_OK);
  header.resize(header.size() - stream.avail_out);
  stream.next_in = const_cast<Bytef*>(zeros.data());
  stream.avail_in = static_cast<uInt>(zeros.size());
  stream.next_out = block.data();
  stream.avail_out = static_cast<uInt>(block.size());
  EXPECT_EQ(deflate(&stream, Z_FULL_FLUSH), Z_OK);
  block.resize(block.size() - stream.avail_out);
  deflateEnd(&stream);
  std::vector<std::uint8_t> bomb = header;
  for (std::size_t i = 0; i < mebibytes; ++i) bomb.insert(bomb.end(), block.begin(), block.end());
  return bomb;
}

std::optional<Error> failureOf(const OpenedAsset& opened) {
  if (const auto* error = std::get_if<Error>(&opened)) return *error;
  return std::nullopt;
}

TEST(AssetFormat, SealedModelsOpenWhateverTheirSize) {
  // 4096 bytes fill the first inflate chunk exactly; the rest span one, several or no chunks.
  for (std::size_t size : {1u, 4095u, 4096u, 4097u, 3u * 4096u, 300000u}) {
    SCOPED_TRACE(size);
    const auto model = noise(size, static_cast<std::uint32_t>(size));
    const auto file = sealAsset(model, key);
    ASSERT_TRUE(file);
    const auto opened = openAsset(*file, key);
    ASSERT_FALSE(failureOf(opened));
    EXPECT_EQ(std::get<std::vector<std::uint8_t>>(opened), model);
  }
}

TEST(AssetFormat, EachBrokenStepHasItsError) {
  const auto model = noise(10000);
  const auto compressed = *deflateZlibStream(model);
  auto otherKey = key;
  otherKey[5] ^= 0x20;
  auto otherIv = assetAround(compressed);
  otherIv[0] ^= 0x01;  // garbles only the first block: the zlib header
  const std::vector<std::uint8_t> truncatedStream(compressed.begin(), compressed.begin() + compressed.size() / 2);

  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    std::vector<std::uint8_t> key;
    Error expected;
  } cases[] = {
      {"empty file", {}, key, Error::dataTooShort},
      {"IV only (16 bytes)", std::vector<std::uint8_t>(16, 1), key, Error::dataTooShort},
      {"17 bytes: not a whole block", std::vector<std::uint8_t>(17, 1), key, Error::decryptionFailed},
      {"another key", assetAround(compressed), otherKey, Error::decryptionFailed},
      {"key of 16 bytes", assetAround(compressed), std::vector<std::uint8_t>(16, 7), Error::decryptionFailed},
      {"another IV", otherIv, key, Error::decompressionFailed},
      {"raw deflate without zlib header", assetAround(rawDeflate(model)), key, Error::decompressionFailed},
      {"empty plaintext", assetAround({}), key, Error::decompressionFailed},
      {"plain model, not compressed", assetAround(model), key, Error::decompressionFailed},
      {"stream cut short", assetAround(truncatedStream), key, Error::decompressionFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(failureOf(openAsset(c.file, c.key)), c.expected);
  }
}

TEST(AssetFormat, AModelInflatingPastTheLimitIsRefused) {
  // About a megabyte sealed that would inflate to 3 GiB; refused after the limit, not at the end.
  const auto bomb = assetAround(zeroBomb(3u << 10));
  ASSERT_LT(bomb.size(), std::size_t{8} << 20);
  EXPECT_EQ(failureOf(openAsset(bomb, key)), Error::decompressionFailed);
}

TEST(ZlibStream, InflatesUpToTheLimitAndNoFurther) {
  const auto model = noise(3 * 4096 + 17);
  const auto stream = *deflateZlibStream(model);
  EXPECT_EQ(inflateZlibStream(stream, model.size()), model);
  EXPECT_EQ(inflateZlibStream(stream, model.size() - 1), std::nullopt);
  EXPECT_EQ(inflateZlibStream(stream, 0), std::nullopt);
  EXPECT_EQ(inflateZlibStream(zeroBomb(4), std::size_t{3} << 20), std::nullopt);
}

TEST(AssetFormat, FreshIvForEverySeal) {
  const auto model = noise(100);
  const auto first = *sealAsset(model, key);
  const auto second = *sealAsset(model, key);
  EXPECT_NE(std::vector<std::uint8_t>(first.begin(), first.begin() + 16),
            std::vector<std::uint8_t>(second.begin(), second.begin() + 16));
  EXPECT_FALSE(sealAsset(model, std::vector<std::uint8_t>(31, 1)));
}

TEST(ZlibStream, StreamEndingAtAChunkBoundaryNeedsNoMoreInput) {
  const std::vector<std::uint8_t> model(4096, 0x5a);  // compresses to a few bytes
  const auto inflated = inflateZlibStream(*deflateZlibStream(model), model.size());
  ASSERT_TRUE(inflated);
  EXPECT_EQ(*inflated, model);
}

TEST(ZlibStream, TrailingBytesAfterTheStreamAreIgnored) {
  const auto model = noise(5000);
  auto stream = *deflateZlibStream(model);
  stream.push_back(0x00);
  stream.push_back(0xff);
  EXPECT_EQ(inflateZlibStream(stream, model.size()), model);
}

}  // namespace
}  // namespace dobrelant::services
