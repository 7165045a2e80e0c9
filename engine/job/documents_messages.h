// The texts of a job over several documents: the question before a folder's
// documents are taken, the box for a folder with none, the one-line reasons
// a document was left out, and the report at the end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "text/messages.h"

namespace pelmora {

struct DocumentProblem {
  std::u16string path;
  std::u16string reason;  // one line
};

// "文件夹中有 N 个文档\r要提取其中全部的图片吗？", Yes/No.
BoxMessage FolderQuestionBox(size_t documents);
// A folder in which no document was found, its sub-folders included.
BoxMessage FolderWithoutDocumentsBox();

// Why a refused document was left out, for boxes 2 to 5, on one line.
std::u16string RefusalReason(Box box);
// An error's message on one line.
std::u16string OneLine(const std::u16string& text);

// Box 8 for the whole job: the pictures and their size over all documents,
// the time, how many documents were done, then the documents left out with
// their reasons (the first 15, then "……还有 N 个"), then the question.
// stopped gives the stop's lead and caption instead.
BoxMessage DocumentsReportBox(size_t documents, size_t done, int count, int64_t total, int64_t elapsedMs,
                              const std::vector<DocumentProblem>& problems, bool stopped);

}  // namespace pelmora
