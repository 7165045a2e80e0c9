// One extraction job over several documents, for the window's source field
// holding a list or a folder: every document in turn through the single
// document's job, one free-space check over all of them first, the names of
// one document's files kept apart from another's, and one report at the end
// that lists the documents left out. Knows no window.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "job/documents_messages.h"
#include "job/job.h"

namespace pelmora {

struct DocumentsJobInput {
  std::vector<std::u16string> documents;  // in the order shown; a file named twice is taken once
  std::u16string targetText;              // as typed; the job trims it
  // Folders whose listing failed (even midway) while the documents were
  // gathered: listed first among the report's problems, as their documents may be missing.
  std::vector<std::u16string> unreadableFolders;
  bool sameNameFolder = false;            // each document into the folder named after it, beside it
  bool checkFreeSpace = true;
  int64_t startTick = 0;
  FreeSpaceQueries freeSpace;
};

class DocumentsJobHost : public JobHost {
 public:
  // As a document's turn comes: its index from 0, of count.
  virtual void OnDocument(size_t /*index*/, size_t /*count*/) {}
};

struct DocumentsJobResult {
  JobOutcome outcome = JobOutcome::Refused;  // Refused: no target
  size_t done = 0;                            // documents whose job ran to its end
  int count = 0;                              // files written, over all documents
  int64_t total = 0;
  int64_t elapsedMs = 0;
  std::vector<DocumentProblem> problems;      // refused or failed, in order
  std::u16string folderToOpen;                // what Yes on the report opens
};

// The boxes it shows through the host: box 6 for an empty target, box 7 for
// a volume without room for its documents' entries, and the report. A
// document refused or failing shows nothing and is listed in the report;
// the others go on. A stop ends the whole job; the files written stay.
DocumentsJobResult RunDocumentsJob(const DocumentsJobInput& input, DocumentsJobHost& host);

}  // namespace pelmora
