// Reading a stored picture as the file written for it.
#include "documents/picture_stream.h"

#include <algorithm>
#include <cstring>

#include "documents/little_endian.h"
#include "text/entry_faults.h"

namespace pelmora {

PictureStream::PictureStream(const BlipPicture& picture, Inflater& inflater, const std::u16string& name)
    : picture_(picture), inflater_(inflater), name_(name) {
  if (picture.bitmapHeader) {
    head_ = "BM";
    AppendU32LE(head_, static_cast<uint32_t>(picture.size));
    AppendU32LE(head_, 0);
    AppendU32LE(head_, picture.dibPixelsAt);
  } else if (picture.placeable) {
    AppendU32LE(head_, kPlaceableMetafileKey);
    AppendU16LE(head_, 0);
    for (int16_t b : picture.bounds) AppendU16LE(head_, static_cast<uint16_t>(b));
    AppendU16LE(head_, picture.inch);
    AppendU32LE(head_, 0);
    uint16_t sum = 0;
    for (size_t i = 0; i < head_.size(); i += 2) sum ^= ReadU16LE(reinterpret_cast<const uint8_t*>(head_.data() + i));
    AppendU16LE(head_, sum);
  }
  if (picture.compressed &&
      !inflater_.Start([this](char* buf, size_t size) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(size, picture_.length - storedDone_));
        if (n > 0 && !picture_.source->ReadAt(picture_.offset + storedDone_, buf, n))
          ThrowEntryFault(EntryFault::Read, name_);
        storedDone_ += n;
        return n;
      }))
    ThrowEntryFault(EntryFault::Data, name_);
}

size_t PictureStream::Read(char* out, size_t want) {
  size_t done = 0;
  if (headDone_ < head_.size()) {
    const size_t n = std::min(want, head_.size() - headDone_);
    std::memcpy(out, head_.data() + headDone_, n);
    headDone_ += n;
    done = n;
  }
  if (done == want) return done;
  if (!picture_.compressed) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(want - done, picture_.length - storedDone_));
    if (n > 0 && !picture_.source->ReadAt(picture_.offset + storedDone_, out + done, n))
      ThrowEntryFault(EntryFault::Read, name_);
    storedDone_ += n;
    return done + n;
  }
  const int64_t n = inflater_.Read(out + done, want - done);
  if (n < 0) ThrowEntryFault(EntryFault::Data, name_);
  return done + static_cast<size_t>(n);
}

}  // namespace pelmora
