// Byte counts and durations as the texts the job's boxes show.
#pragma once
#include <cstdint>
#include <string>

namespace pelmora {

// The decimal separator of the user's locale (Windows: the user's regional
// settings; elsewhere: LC_NUMERIC of the environment).
char16_t UserDecimalSeparator();

std::u16string FormatByteSize(int digits, int64_t bytes);
std::u16string FormatByteSize(int digits, int64_t bytes, char16_t decimalSeparator);
std::u16string FormatDuration(int64_t milliseconds);

}  // namespace pelmora
