// The names of ZIP entries as the archive stores them, decoded: UTF-8 when
// the entry says so, else the system's ANSI code page, as Windows tools
// wrote them.
#pragma once
#include <string>

namespace pelmora {

// Decodes a raw entry name: UTF-8 when the flag is set, else codePage
// (Windows code page number, e.g. 936 for GBK).
std::u16string DecodeEntryName(const std::string& raw, bool utf8Flag, unsigned codePage);
// The code page used for names without the UTF-8 flag (GetACP on Windows;
// 0 elsewhere, where there is none).
unsigned LegacyNameCodePage();

}  // namespace pelmora
