// The quick gate for a document path: the right extension, nobody else has
// it open, and it starts like a ZIP archive with entries or a compound file.
#include "documents/office_file.h"

#include <array>

#include "documents/document_kind.h"
#include "fs/paths.h"
#include "fs/read_only_file.h"
#include "text/text.h"


namespace pelmora {
namespace {

// In the order the open dialog lists them.
const std::array<const char16_t*, 12> kOfficeExtensions = {
    u".docx", u".xlsx", u".pptx",                       // Office Open XML
    u".doc",  u".xls",  u".ppt",                        // Office's binary formats
    u".wps",  u".et",   u".dps",                        // WPS, the same structure
    u".odt",  u".ods",  u".odp",                        // OpenDocument
};
constexpr size_t kHeadSize = 8;

}  // namespace

bool IsOfficeFile(const std::u16string& path) {
  const std::u16string p = TrimControlAndBlank(path);
  if (p.empty() || !FileExists(p)) return false;
  if (!HasOfficeExtension(p)) return false;
  unsigned char head[kHeadSize];
  size_t size = 0;
  // By content, whatever the name promises: Word saves a .docx as .doc at times.
  return ReadHeadExclusively(p, head, kHeadSize, &size) && ContainerOf(head, size) != Container::Unknown;
}

bool HasOfficeExtension(const std::u16string& path) {
  for (const char16_t* e : kOfficeExtensions)
    if (EndsWithNoCaseAscii(path, e)) return true;
  return false;
}

std::u16string OfficeExtensionPatterns() {
  std::u16string patterns;
  for (const char16_t* e : kOfficeExtensions) {
    if (!patterns.empty()) patterns += u';';
    patterns += u'*';
    patterns += e;
  }
  return patterns;
}

}  // namespace pelmora
