// The manifest read with expat, block by block as the entry inflates: only
// the nesting of file entries is kept, so a manifest costs the same little
// memory whatever its size. A document type may declare entities; expat
// would expand them, within its own limits, but no manifest has a use for
// one, so the first declaration stops the reading.
#include "documents/odf_manifest.h"

#include <expat.h>

#include <cstring>
#include <memory>
#include <vector>

#include "text/text.h"

namespace pelmora {
namespace {

// Between a name's namespace and its local part; no URI or name holds it.
constexpr char kNamespaceSeparator = '\n';
// Today's namespace, and the one of the first OpenOffice.org documents.
constexpr const char* kManifestNamespaces[] = {"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0",
                                               "http://openoffice.org/2001/manifest"};
// Large blocks: expat looks at a token that is not yet whole again with
// every block, so a long one costs the square of the blocks it spans.
constexpr int kBlockSize = 256 << 10;

bool IsManifestElement(const XML_Char* name, const char* local) {
  const char* sep = std::strchr(name, kNamespaceSeparator);
  if (!sep || std::strcmp(sep + 1, local) != 0) return false;
  const size_t uriLength = static_cast<size_t>(sep - name);
  for (const char* ns : kManifestNamespaces)
    if (std::strlen(ns) == uriLength && std::strncmp(name, ns, uriLength) == 0) return true;
  return false;
}

struct Walk {
  XML_Parser parser = nullptr;
  uint64_t depth = 0;
  std::vector<uint64_t> fileEntries;  // depths of the file entries open around here
  bool encrypted = false;
  bool entities = false;
};

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char**) {
  Walk& w = *static_cast<Walk*>(data);
  ++w.depth;
  if (IsManifestElement(name, "file-entry")) {
    w.fileEntries.push_back(w.depth);
  } else if (IsManifestElement(name, "encryption-data") && !w.fileEntries.empty() &&
             w.fileEntries.back() + 1 == w.depth) {
    w.encrypted = true;
    XML_StopParser(w.parser, XML_FALSE);  // the answer is known
  }
}

void XMLCALL OnEnd(void* data, const XML_Char*) {
  Walk& w = *static_cast<Walk*>(data);
  if (!w.fileEntries.empty() && w.fileEntries.back() == w.depth) w.fileEntries.pop_back();
  --w.depth;
}

void XMLCALL OnEntityDeclaration(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                 const XML_Char*, const XML_Char*, const XML_Char*) {
  Walk& w = *static_cast<Walk*>(data);
  w.entities = true;
  XML_StopParser(w.parser, XML_FALSE);
}

struct ParserFree {
  void operator()(XML_ParserStruct* p) const { XML_ParserFree(p); }
};

}  // namespace

ManifestCheck CheckOdfManifest(const ManifestChunkReader& read) {
  ManifestCheck check;
  std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreateNS(nullptr, kNamespaceSeparator));
  if (!parser) {
    check.finding = ManifestFinding::Unreadable;
    return check;
  }
  Walk walk;
  walk.parser = parser.get();
  XML_SetUserData(parser.get(), &walk);
  XML_SetElementHandler(parser.get(), OnStart, OnEnd);
  XML_SetEntityDeclHandler(parser.get(), OnEntityDeclaration);
  uint64_t total = 0;
  for (;;) {
    void* block = XML_GetBuffer(parser.get(), kBlockSize);
    if (!block) {
      check.finding = ManifestFinding::Unreadable;
      return check;
    }
    const int64_t n = read(static_cast<char*>(block), kBlockSize);
    if (n < 0) {
      check.finding = ManifestFinding::Unreadable;
      return check;
    }
    total += static_cast<uint64_t>(n);
    if (total > kMaxOdfManifestSize) {
      check.finding = ManifestFinding::TooLarge;
      return check;
    }
    const XML_Status status = XML_ParseBuffer(parser.get(), static_cast<int>(n), n == 0);
    if (walk.entities) {
      check.finding = ManifestFinding::DeclaresEntities;
      return check;
    }
    if (walk.encrypted) {
      check.finding = ManifestFinding::Encrypted;
      return check;
    }
    if (status != XML_STATUS_OK) {
      check.finding = ManifestFinding::NotWellFormed;
      check.line = XML_GetCurrentLineNumber(parser.get());
      return check;
    }
    if (n == 0) return check;
  }
}

std::u16string ManifestRefusal(const ManifestCheck& check) {
  switch (check.finding) {
    case ManifestFinding::Plain: return {};
    case ManifestFinding::Encrypted: return u"文档已加密";
    case ManifestFinding::NotWellFormed:
      return u"文档已损坏：清单 META-INF/manifest.xml 的第 " + ToU16(static_cast<long long>(check.line)) +
             u" 行不是合格的 XML";
    case ManifestFinding::DeclaresEntities: return u"文档已损坏：清单 META-INF/manifest.xml 声明了实体";
    case ManifestFinding::TooLarge: return u"文档已损坏：清单 META-INF/manifest.xml 过大";
    case ManifestFinding::Unreadable: return u"文档已损坏：无法读取清单 META-INF/manifest.xml";
  }
  return u"文档已损坏";
}

}  // namespace pelmora
