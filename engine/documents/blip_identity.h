// Telling pictures of a store apart when their UIDs are the same: some
// writers leave the UID zero, or give two pictures one UID, so a picture
// counts as met before only when its stored bytes and the file made from
// them are the same too. Bytes are read block by block, never held whole.
#pragma once
#include <cstdint>

#include "documents/officeart_store.h"

namespace pelmora {

// CRC-32 of the picture's stored bytes; false when they cannot be read.
bool StoredCrc32(const BlipPicture& picture, uint32_t* crc);

// Both would be written as the same file: the same kind, sizes and added
// header, and stored bytes equal byte for byte.
bool SamePicture(const BlipPicture& a, const BlipPicture& b);

}  // namespace pelmora
