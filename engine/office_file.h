#pragma once
#include <string>

namespace pelmora {

// An existing .docx/.xlsx/.pptx file that opens exclusively and starts with
// a ZIP local header signature. Never throws; leaves nothing open.
bool IsOfficeFile(const std::u16string& path);

// ".docx", ".xlsx" or ".pptx" at the end, ASCII case ignored.
bool HasOfficeExtension(const std::u16string& path);

}  // namespace pelmora
