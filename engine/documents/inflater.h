// The one inflate loop: deflated data pulled from a source in blocks and
// inflated into the caller's buffer. Used by the ZIP reader for deflated
// entries (raw deflate) and by the picture store for compressed metafiles
// (a zlib stream).
#pragma once
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace pelmora {

class Inflater {
 public:
  enum class Format { RawDeflate, Zlib };
  // Fills up to size bytes of buf with compressed input; 0 at its end.
  // Throws to report a read error.
  using Pull = std::function<size_t(char* buf, size_t size)>;

  explicit Inflater(Format format) : format_(format) {}
  ~Inflater();
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // Starts a new stream, reusing the set-up of the last; false when zlib
  // cannot be set up.
  bool Start(Pull pull);

  // Up to want bytes into out: the count (0 at the end of the data), or -1
  // when the compressed data is broken. Data that stops short just ends
  // early; the caller's length check names it.
  int64_t Read(char* out, size_t want);

 private:
  Format format_;
  z_stream z_{};
  bool initialised_ = false;
  Pull pull_;
  std::vector<char> input_;  // compressed bytes between reads
  bool inputEnded_ = false;
  bool streamEnded_ = false;
};

}  // namespace pelmora
