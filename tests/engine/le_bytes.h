// Little-endian fields in test documents built or damaged byte by byte
// (ZIP records, compound files).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace pelmora::test {

inline uint16_t Get16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}
inline uint32_t Get32(const std::string& s, size_t at) {
  return Get16(s, at) | (static_cast<uint32_t>(Get16(s, at + 2)) << 16);
}
inline void Put16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}
inline void Put32(std::string& s, size_t at, uint32_t v) {
  Put16(s, at, static_cast<uint16_t>(v & 0xFFFF));
  Put16(s, at + 2, static_cast<uint16_t>(v >> 16));
}
inline void Append16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}
inline void Append32(std::string& s, uint32_t v) {
  Append16(s, static_cast<uint16_t>(v & 0xFFFF));
  Append16(s, static_cast<uint16_t>(v >> 16));
}

}  // namespace pelmora::test
