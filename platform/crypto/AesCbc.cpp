#include "platform/crypto/AesCbc.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>

namespace dobrelant::crypto {
namespace {

struct ContextDeleter {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter>;

// The cipher library is set up without an exit handler of its own, which would tear its state
// down when the process ends, under a model decryption still running on another thread. Its state
// lives until the process ends instead. (A host that set the library up first keeps its choice.)
bool cipherLibraryReady() {
  static const bool ready = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;
  return ready;
}

CipherResult failed(CipherStatus status, std::vector<std::uint8_t>& scratch) {
  OPENSSL_cleanse(scratch.data(), scratch.size());
  return {status, {}};
}

// One pass of the cipher in either direction. The output buffer has one block of room beyond the
// input: encryption adds up to a block of padding, decryption writes at most the input length.
CipherResult run(bool encrypt, std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                 std::span<const std::uint8_t> input) {
  if (key.size() != aes256KeySize) return {CipherStatus::keySizeError, {}};
  if (iv.size() != aesBlockSize) return {CipherStatus::ivSizeError, {}};
  if (input.size() > static_cast<std::size_t>(INT_MAX) - aesBlockSize) return {CipherStatus::failure, {}};

  if (!cipherLibraryReady()) return {CipherStatus::failure, {}};
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context) return {CipherStatus::failure, {}};
  if (EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1) {
    return {CipherStatus::failure, {}};
  }

  std::vector<std::uint8_t> output(input.size() + aesBlockSize);
  int written = 0;
  if (EVP_CipherUpdate(context.get(), output.data(), &written, input.data(), static_cast<int>(input.size())) != 1) {
    return failed(CipherStatus::failure, output);
  }
  int finalWritten = 0;
  if (EVP_CipherFinal_ex(context.get(), output.data() + written, &finalWritten) != 1) {
    // Only decryption can fail here: the last block's padding is wrong or the block is partial.
    return failed(CipherStatus::decodeError, output);
  }
  const auto total = static_cast<std::size_t>(written) + static_cast<std::size_t>(finalWritten);
  OPENSSL_cleanse(output.data() + total, output.size() - total);
  output.resize(total);
  return {CipherStatus::success, std::move(output)};
}

}  // namespace

CipherResult aes256CbcDecrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                              std::span<const std::uint8_t> ciphertext) {
  return run(false, key, iv, ciphertext);
}

CipherResult aes256CbcEncrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                              std::span<const std::uint8_t> plaintext) {
  return run(true, key, iv, plaintext);
}

bool randomBytes(std::span<std::uint8_t> out) {
  return cipherLibraryReady() && out.size() <= static_cast<std::size_t>(INT_MAX) &&
         RAND_bytes(out.data(), static_cast<int>(out.size())) == 1;
}

}  // namespace dobrelant::crypto
