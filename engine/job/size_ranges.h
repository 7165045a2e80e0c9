// The size range language of the two size fields: "1-5, 10-, 20+".
#pragma once
#include <cstdint>
#include <string>

namespace pelmora {

std::u16string NormalizeSizeRanges(const std::u16string& text);
bool IsSizeInRanges(const std::u16string& normalizedList, double value);

// Bytes expressed in "KB", "MB" or "GB" (powers of 1024); any other unit
// text leaves the count undivided.
double SizeInUnit(const std::u16string& unit, int64_t bytes);

}  // namespace pelmora
