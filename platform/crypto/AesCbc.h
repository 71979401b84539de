#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace dobrelant::crypto {

enum class CipherStatus {
  success,
  keySizeError,  // the key is not 32 bytes
  ivSizeError,   // the initialisation vector is not 16 bytes
  decodeError,   // bad padding or a ciphertext that is not a whole number of blocks
  failure,       // the cipher library refused for another reason
};

struct CipherResult {
  CipherStatus status = CipherStatus::failure;
  std::vector<std::uint8_t> bytes;  // empty unless status is success
};

inline constexpr std::size_t aes256KeySize = 32;
inline constexpr std::size_t aesBlockSize = 16;

// AES-256 in CBC mode with PKCS#7 padding. On failure no partial output is returned, and the
// working buffers are wiped before they are freed.
CipherResult aes256CbcDecrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                              std::span<const std::uint8_t> ciphertext);
CipherResult aes256CbcEncrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                              std::span<const std::uint8_t> plaintext);

// Cryptographically strong random bytes (for initialisation vectors); false when the system's
// generator is not ready.
bool randomBytes(std::span<std::uint8_t> out);

}  // namespace dobrelant::crypto
