/*
 * Reads just the first 24 bytes of a PNG file to validate it and learn its size; no pixels are
 * decoded, so damage further on goes unnoticed.
 */
#include "platform/uikit/image.h"

#include <array>
#include <cstdint>
#include <fstream>

namespace uikit {
namespace {

constexpr std::array<unsigned char, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Most significant byte first: 00 00 00 0d gives 13. Widening before the shift keeps a high first
// byte from overflowing int.
std::uint32_t bigEndian32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

std::shared_ptr<const Image> Image::imageWithContentsOfFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  // Signature, then the IHDR chunk: length 13, type, width, height.
  std::array<unsigned char, 24> head{};
  // A file shorter than 24 bytes fails here.
  if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return nullptr;
  for (std::size_t i = 0; i < kPngSignature.size(); ++i) {
    if (head[i] != kPngSignature[i]) return nullptr;
  }
  if (bigEndian32(&head[8]) != 13 || head[12] != 'I' || head[13] != 'H' || head[14] != 'D' || head[15] != 'R')
    return nullptr;
  const std::uint32_t width = bigEndian32(&head[16]);
  const std::uint32_t height = bigEndian32(&head[20]);
  // The format allows 1 to 2^31 - 1 pixels a side.
  if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu) return nullptr;
  // The constructor is private, so make_shared cannot reach it. Both casts fit, given the limit
  // just checked.
  return std::shared_ptr<const Image>(new Image(path, static_cast<int>(width), static_cast<int>(height)));
}

}  // namespace uikit
