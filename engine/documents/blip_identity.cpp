// Stored bytes of two pictures compared, and hashed, a block at a time.
#include "documents/blip_identity.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace pelmora {
namespace {

// Large enough that a picture takes few reads, small beside the copy buffer.
constexpr size_t kBlock = 64 << 10;

}  // namespace

bool StoredCrc32(const BlipPicture& picture, uint32_t* crc) {
  std::vector<char> block(static_cast<size_t>(std::min<uint64_t>(picture.length, kBlock)));
  uLong sum = crc32(0, nullptr, 0);
  for (uint64_t done = 0; done < picture.length;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(block.size(), picture.length - done));
    if (!picture.source->ReadAt(picture.offset + done, block.data(), n)) return false;
    sum = crc32(sum, reinterpret_cast<const Bytef*>(block.data()), static_cast<uInt>(n));
    done += n;
  }
  *crc = static_cast<uint32_t>(sum);
  return true;
}

bool SamePicture(const BlipPicture& a, const BlipPicture& b) {
  if (a.kind != b.kind || a.length != b.length || a.size != b.size || a.compressed != b.compressed ||
      a.bitmapHeader != b.bitmapHeader || a.placeable != b.placeable || a.dibPixelsAt != b.dibPixelsAt ||
      a.inch != b.inch || std::memcmp(a.bounds, b.bounds, sizeof a.bounds) != 0 || a.damage || b.damage)
    return false;
  const size_t blockSize = static_cast<size_t>(std::min<uint64_t>(a.length, kBlock));
  std::vector<char> x(blockSize), y(blockSize);
  for (uint64_t done = 0; done < a.length;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(blockSize, a.length - done));
    if (!a.source->ReadAt(a.offset + done, x.data(), n) || !b.source->ReadAt(b.offset + done, y.data(), n) ||
        std::memcmp(x.data(), y.data(), n) != 0)
      return false;
    done += n;
  }
  return true;
}

}  // namespace pelmora
