// The inflate loop over zlib.
#include "documents/inflater.h"

#include <algorithm>
#include <utility>

namespace pelmora {
namespace {

constexpr size_t kInputBufferSize = 1 << 20;
// About as much input as output is wanted, so a slow source keeps blocks
// short too; never tiny, or a stream that inflates to little would crawl.
constexpr size_t kSmallestInput = 64 << 10;

}  // namespace

Inflater::~Inflater() {
  if (initialised_) inflateEnd(&z_);
}

bool Inflater::Start(Pull pull) {
  if (!initialised_) {
    const int windowBits = format_ == Format::RawDeflate ? -MAX_WBITS : 15 + 32;
    if (inflateInit2(&z_, windowBits) != Z_OK) return false;
    initialised_ = true;
  } else if (inflateReset(&z_) != Z_OK) {
    return false;
  }
  z_.avail_in = 0;
  pull_ = std::move(pull);
  inputEnded_ = false;
  streamEnded_ = false;
  return true;
}

int64_t Inflater::Read(char* out, size_t want) {
  z_.next_out = reinterpret_cast<Bytef*>(out);
  z_.avail_out = static_cast<uInt>(want);
  while (z_.avail_out > 0 && !streamEnded_) {
    if (z_.avail_in == 0 && !inputEnded_) {
      const size_t size = std::min(std::max(want, kSmallestInput), kInputBufferSize);
      if (input_.size() < size) input_.resize(size);
      const size_t n = pull_(input_.data(), size);
      inputEnded_ = n == 0;
      z_.next_in = reinterpret_cast<Bytef*>(input_.data());
      z_.avail_in = static_cast<uInt>(n);
    }
    const int r = inflate(&z_, Z_NO_FLUSH);
    if (r == Z_STREAM_END) {
      streamEnded_ = true;
    } else if (r == Z_BUF_ERROR) {
      if (inputEnded_) break;  // nothing more will come
    } else if (r != Z_OK) {
      return -1;
    }
  }
  return static_cast<int64_t>(want - z_.avail_out);
}

}  // namespace pelmora
