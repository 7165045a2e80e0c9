// Entry-name decoding: MultiByteToWideChar on Windows, iconv elsewhere.
#include "text/entry_names.h"

#include "text/text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <iconv.h>

#include <vector>
#endif

namespace pelmora {
namespace {

#ifndef _WIN32
// iconv from charset to UTF-16; strict fails on the first bad sequence,
// otherwise each bad byte becomes U+FFFD.
bool Iconv(const std::string& raw, const char* charset, bool strict, std::u16string* out) {
  iconv_t cd = iconv_open("UTF-16LE", charset);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out->clear();
  std::vector<char> in(raw.begin(), raw.end());
  char* inPtr = in.data();
  size_t inLeft = in.size();
  std::vector<char> buf(raw.size() * 4 + 16);
  bool ok = true;
  while (inLeft > 0) {
    char* outPtr = buf.data();
    size_t outLeft = buf.size();
    const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    const size_t produced = buf.size() - outLeft;
    for (size_t i = 0; i + 1 < produced; i += 2)
      out->push_back(static_cast<char16_t>(static_cast<unsigned char>(buf[i]) |
                                           (static_cast<unsigned char>(buf[i + 1]) << 8)));
    if (r != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    if (strict) {
      ok = false;
      break;
    }
    out->push_back(u'\uFFFD');  // EILSEQ or a sequence cut short at the end
    ++inPtr;
    --inLeft;
  }
  iconv_close(cd);
  return ok;
}
#endif

}  // namespace

std::u16string DecodeEntryName(const std::string& raw, bool utf8Flag, unsigned codePage) {
  if (raw.empty()) return {};
  if (utf8Flag) return Utf8ToU16(raw);
#ifdef _WIN32
  const int n = MultiByteToWideChar(codePage, 0, raw.data(), static_cast<int>(raw.size()), nullptr, 0);
  if (n <= 0) return Utf8ToU16(raw);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, raw.data(), static_cast<int>(raw.size()), w.data(), n);
  return std::u16string(reinterpret_cast<const char16_t*>(w.data()), w.size());
#else
  std::u16string out;
  if (codePage == 0) {
    // No system code page here: UTF-8 when the bytes are UTF-8, else the
    // ZIP format's own CP437.
    if (Iconv(raw, "UTF-8", true, &out)) return out;
    codePage = 437;
  }
  const std::string charset = codePage == 65001 ? std::string("UTF-8") : "CP" + std::to_string(codePage);
  if (Iconv(raw, charset.c_str(), false, &out)) return out;
  return Utf8ToU16(raw);
#endif
}

unsigned LegacyNameCodePage() {
#ifdef _WIN32
  return GetACP();
#else
  return 0;
#endif
}

}  // namespace pelmora
