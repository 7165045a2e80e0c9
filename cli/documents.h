// The documents of a run: files as given, and the documents found in
// folders given in their place.
#pragma once
#include <string>
#include <vector>

namespace pelmora::cli {

struct Document {
  std::u16string path;
  // For a document found in a given folder: the sub-folder it lies in,
  // relative to that folder ("" at its top); kept under --per-document.
  std::u16string subFolder;
};

struct DocumentList {
  std::vector<Document> documents;
  std::vector<std::u16string> problems;  // folders that could not be read (whole) or held no document
};

// Folders give their .docx, .xlsx and .pptx files (every level with
// recursive), sorted by path in code-unit order; Office's owner files
// ("~$name.docx") are passed over. Anything else is taken as given, for
// the job to accept or refuse. A file named twice (by two spellings, a
// link, or a folder and a file in it) is kept where it was first named.
DocumentList CollectDocuments(const std::vector<std::u16string>& given, bool recursive);

}  // namespace pelmora::cli
