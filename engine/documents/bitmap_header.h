// A stored bitmap (DIB) checked before it is written as a .bmp file.
#pragma once
#include <cstdint>

#include "documents/byte_source.h"

namespace pelmora {

// The "BM" file header a .bmp file starts with.
constexpr uint32_t kBitmapFileHeaderSize = 14;

// True when the DIB of length bytes at offset has a header whose size,
// depth, palette and rows fit its data; pixelsAt is then the bitmap file
// header's offset of the pixels (the 14-byte file header included).
bool CheckBitmapHeader(ByteSource* s, uint64_t offset, uint64_t length, uint32_t* pixelsAt);

}  // namespace pelmora
