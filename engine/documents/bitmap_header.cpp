// Checking a stored bitmap (DIB) before a file header is made for it.
#include "documents/bitmap_header.h"

#include <algorithm>

#include "documents/little_endian.h"

namespace pelmora {

// A DIB's header and palette decide where its pixels start; a header whose
// claims do not fit the data makes a file no viewer should trust.
bool CheckBitmapHeader(ByteSource* s, uint64_t offset, uint64_t length, uint32_t* pixelsAt) {
  uint8_t h[40] = {};
  if (length < 12 || !s->ReadAt(offset, h, static_cast<size_t>(std::min<uint64_t>(length, sizeof h)))) return false;
  const uint32_t headerSize = ReadU32LE(h);
  uint64_t paletteBytes = 0, masks = 0, width = 0, height = 0, bits = 0;
  uint32_t compression = 0;
  if (headerSize == 12) {  // the old core header
    width = ReadU16LE(h + 4);
    height = ReadU16LE(h + 6);
    bits = ReadU16LE(h + 10);
    paletteBytes = bits <= 8 ? (uint64_t{1} << bits) * 3 : 0;
  } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 64 || headerSize == 108 ||
             headerSize == 124) {
    if (length < 40) return false;
    const int32_t w = ReadI32LE(h + 4), hgt = ReadI32LE(h + 8);
    if (w <= 0 || hgt == 0 || hgt == INT32_MIN) return false;
    width = static_cast<uint64_t>(w);
    height = static_cast<uint64_t>(hgt < 0 ? -static_cast<int64_t>(hgt) : hgt);
    bits = ReadU16LE(h + 14);
    compression = ReadU32LE(h + 16);
    const uint32_t used = ReadU32LE(h + 32);
    if (bits <= 8 && used > (uint32_t{1} << bits)) return false;
    paletteBytes = uint64_t{used ? used : (bits <= 8 ? (1u << bits) : 0)} * 4;
    if (headerSize == 40 && compression == 3) masks = 12;  // BI_BITFIELDS
    if (headerSize == 40 && compression == 6) masks = 16;  // BI_ALPHABITFIELDS
  } else {
    return false;
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  const uint64_t start = uint64_t{headerSize} + masks + paletteBytes;
  if (start > length) return false;
  // Uncompressed rows must all be there; compressed ones only start.
  if (compression == 0 || compression == 3 || compression == 6) {
    const uint64_t stride = (width * bits + 31) / 32 * 4;
    if (height != 0 && stride > (length - start) / height) return false;
  }
  if (start + kBitmapFileHeaderSize > UINT32_MAX) return false;
  *pixelsAt = static_cast<uint32_t>(start + kBitmapFileHeaderSize);
  return true;
}

}  // namespace pelmora
