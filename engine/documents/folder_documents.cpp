// Finding the documents in a folder tree.
#include "documents/folder_documents.h"

#include <algorithm>

#include "fs/listings.h"
#include "fs/paths.h"
#include "documents/media_folder.h"
#include "documents/office_file.h"

namespace pelmora {
namespace {

const std::u16string kOwnerFilePrefix = u"~$";

}  // namespace

bool IsOwnerFileName(const std::u16string& bareName) {
  return bareName.compare(0, kOwnerFilePrefix.size(), kOwnerFilePrefix) == 0;
}

bool ListFolderDocuments(const std::u16string& folder, bool recursive, std::vector<std::u16string>* documents,
                         std::vector<std::u16string>* unreadable) {
  std::vector<std::u16string> files;
  const bool complete = ListFiles(folder, recursive, &files, unreadable);
  documents->clear();
  for (const std::u16string& file : files) {
    const std::u16string bare = BareName(file);
    if (HasOfficeExtension(bare) && !IsOwnerFileName(bare)) documents->push_back(file);
  }
  std::sort(documents->begin(), documents->end());
  return complete;
}

}  // namespace pelmora
