#include "documents.h"

#include <algorithm>

#include "fs/file_id.h"
#include "fs/listings.h"
#include "fs/paths.h"
#include "documents/media_folder.h"
#include "documents/office_file.h"
#include "documents/folder_documents.h"

namespace pelmora::cli {
namespace {

// The folder part of path below folder, without separators at either end.
std::u16string SubFolderOf(const std::u16string& folder, const std::u16string& path) {
  size_t start = folder.size();
  while (start < path.size() && IsPathSeparator(path[start])) ++start;
  size_t end = path.size();
  while (end > start && !IsPathSeparator(path[end - 1])) --end;
  while (end > start && IsPathSeparator(path[end - 1])) --end;
  return path.substr(start, end - start);
}

}  // namespace

DocumentList CollectDocuments(const std::vector<std::u16string>& given, bool recursive) {
  DocumentList list;
  for (const std::u16string& item : given) {
    if (!DirectoryExists(item)) {
      list.documents.push_back({item, {}});
      continue;
    }
    std::vector<std::u16string> taken;
    // A folder whose listing failed, even midway, is named: its documents may be missing.
    std::vector<std::u16string> unreadable;
    if (!ListFolderDocuments(item, recursive, &taken, &unreadable))
      for (const std::u16string& folder : unreadable) list.problems.push_back(u"无法完整读取文件夹：" + folder);
    if (taken.empty()) {
      list.problems.push_back(u"文件夹中没有受支持的文档：" + item);
      continue;
    }
    for (const std::u16string& file : taken) list.documents.push_back({file, SubFolderOf(item, file)});
  }
  // A document named twice is taken once, where it was first named.
  std::vector<std::u16string> paths;
  for (const Document& d : list.documents) paths.push_back(d.path);
  const std::vector<bool> first = FirstMentions(paths);
  std::vector<Document> kept;
  for (size_t i = 0; i < list.documents.size(); ++i)
    if (first[i]) kept.push_back(list.documents[i]);
  list.documents.swap(kept);
  return list;
}

}  // namespace pelmora::cli
