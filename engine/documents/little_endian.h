// Little-endian fields of the binary formats (compound files, OfficeArt
// records, Word's FIB, Excel's BIFF records), read from and written to bytes.
#pragma once
#include <cstdint>
#include <string>

namespace pelmora {

inline uint16_t ReadU16LE(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t ReadU32LE(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
inline int32_t ReadI32LE(const uint8_t* p) { return static_cast<int32_t>(ReadU32LE(p)); }

inline void AppendU16LE(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}
inline void AppendU32LE(std::string& s, uint32_t v) {
  AppendU16LE(s, static_cast<uint16_t>(v & 0xFFFF));
  AppendU16LE(s, static_cast<uint16_t>(v >> 16));
}

}  // namespace pelmora
