// Copying one entry of a document: its name checked, its bytes opened, and
// the safe writer told what they must come to.
#include "job/opened_document.h"

#include "documents/media_folder.h"
#include "errors.h"

namespace pelmora {

OpenedDocument::OpenedDocument(const std::u16string& path) : document_(OpenDocument(path)), writer_(path) {}

std::u16string OpenedDocument::ExtractTo(int64_t index, const std::u16string& targetFolder,
                                         const std::u16string& fileName, const CopyListener& listener,
                                         FinalNames* names, const PlannedName* planned) {
  const DocumentEntry& entry = Entry(index);
  // The job has checked the name already; this keeps every write inside the folder.
  const std::u16string nameProblem = FileNameProblem(fileName);
  if (!nameProblem.empty()) throw EngineError(u"图片文件名无法使用：" + entry.name + u"（" + nameProblem + u"）");
  const std::unique_ptr<ByteStream> in = document_->Open(static_cast<size_t>(index));
  ExpectedFile expected;
  expected.shownName = entry.name;
  expected.size = static_cast<uint64_t>(entry.size);
  if (entry.hasCrc) expected.crc = entry.crc;
  expected.mtime = entry.mtime;
  expected.dosAttributes = entry.dosAttributes;
  return writer_.Write(*in, expected, targetFolder, fileName, listener, names, planned);
}

}  // namespace pelmora
