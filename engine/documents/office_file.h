#pragma once
#include <string>

namespace pelmora {

// An existing file with one of the document extensions that opens
// exclusively and starts with a ZIP local header or the compound-file
// signature, whatever the name suggests. Never throws; leaves nothing open.
bool IsOfficeFile(const std::u16string& path);

// One of the document extensions at the end, ASCII case ignored: Office's
// .docx/.xlsx/.pptx and .doc/.xls/.ppt, WPS's .wps/.et/.dps, OpenDocument's
// .odt/.ods/.odp.
bool HasOfficeExtension(const std::u16string& path);

// "*.docx;*.xlsx;...;*.odp": the same extensions as file patterns, in the
// order an open dialog lists them.
std::u16string OfficeExtensionPatterns();

}  // namespace pelmora
