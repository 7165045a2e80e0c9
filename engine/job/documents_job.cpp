// The job over several documents: size them all, check the room, then run
// the single document's job on each with its boxes kept to itself.
#include "job/documents_job.h"

#include <map>
#include <new>

#include "errors.h"
#include "fs/file_id.h"
#include "fs/paths.h"
#include "fs/leftovers.h"
#include "job/run_names.h"
#include "text/text.h"

namespace pelmora {
namespace {

const std::u16string kPathBlanks = u" ";
constexpr char16_t kFolderReason[] = u"是文件夹，不是文档";
constexpr char16_t kOutOfMemory[] = u"内存不足";
constexpr char16_t kUnexpected[] = u"意外错误";
constexpr char16_t kUnreadableFolder[] = u"无法完整读取文件夹";

int64_t SaturatingAdd(int64_t sum, int64_t size) { return size > INT64_MAX - sum ? INT64_MAX : sum + size; }

// One document's job as the outer job sees it: its refusal is remembered,
// not shown; its report is not shown; its progress counts on from what the
// documents before it took; the files it places are counted as they land,
// so a document that fails midway still counts what it wrote.
class OneDocumentHost : public JobHost {
 public:
  OneDocumentHost(DocumentsJobHost& outer, JobProgress& progress) : outer_(outer), progress_(progress) {
    before_ = progress.jobDone;
  }

  int refusal = 0;
  int count = 0;
  int64_t total = 0;

  int ShowBox(const BoxMessage& box) override {
    if (box.box == Box::Report || box.box == Box::StoppedReport) return kAnswerNo;
    refusal = static_cast<int>(box.box);
    return kAnswerOk;
  }
  void Refused(JobField) override {}
  FilterSnapshot ReadFilter() override { return outer_.ReadFilter(); }
  void PumpMessages() override { outer_.PumpMessages(); }
  bool StopRequested() override { return outer_.StopRequested(); }
  void OnEntry(const std::u16string& name, int64_t size) override { outer_.OnEntry(name, size); }
  void OnProgress(const JobProgress& p) override {
    progress_.entryDone = p.entryDone;
    progress_.entrySize = p.entrySize;
    progress_.jobDone = SaturatingAdd(before_, p.jobDone);
    if (progress_.jobDone > progress_.jobTotal) progress_.jobDone = progress_.jobTotal;
    outer_.OnProgress(progress_);
  }
  void OnPlaced(const std::u16string& entryName, int64_t size, const std::u16string& fileName) override {
    outer_.OnPlaced(entryName, size, fileName);
    if (fileName.empty()) return;
    ++count;
    total = SaturatingAdd(total, size);
  }

 private:
  DocumentsJobHost& outer_;
  JobProgress& progress_;
  int64_t before_ = 0;
};

struct Planned {
  std::u16string path;  // trimmed
  int64_t bytes = 0;
  bool accepted = false;
};

// Volumes by the text the not-enough-space box names them with; a drive
// letter's case does not make another volume.
std::u16string VolumeKey(const std::u16string& label) {
  std::u16string key = label;
  for (char16_t& c : key)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return key;
}

}  // namespace

DocumentsJobResult RunDocumentsJob(const DocumentsJobInput& input, DocumentsJobHost& host) {
  DocumentsJobResult result;
  const std::u16string target = TrimChars(input.targetText, kPathBlanks);
  if (!input.sameNameFolder && target.empty()) {
    host.ShowBox(RefusalBox(Box::TargetEmpty));
    host.Refused(JobField::Target);
    return result;
  }
  const auto targetOf = [&](const std::u16string& doc) { return input.sameNameFolder ? SameNameFolder(doc) : target; };

  // A document named twice (by two spellings, or a link) is taken once, where it was first named.
  std::vector<std::u16string> documents;
  {
    std::vector<std::u16string> trimmed;
    for (const std::u16string& given : input.documents) trimmed.push_back(TrimChars(given, kPathBlanks));
    const std::vector<bool> first = FirstMentions(trimmed);
    for (size_t i = 0; i < trimmed.size(); ++i)
      if (first[i]) documents.push_back(trimmed[i]);
  }

  // Every document checked and sized before anything is written.
  std::vector<Planned> plan;
  std::vector<DocumentProblem> problems;
  bool stopped = false;
  int64_t plannedTotal = 0;
  for (const std::u16string& given : documents) {
    Planned p;
    p.path = given;
    if (DirectoryExists(p.path)) {
      problems.push_back({p.path, kFolderReason});
    } else if (const int box = CheckSourceDocument(p.path)) {
      problems.push_back({p.path, RefusalReason(static_cast<Box>(box))});
    } else {
      try {
        p.bytes = PlannedBytes(p.path, host, &stopped);
        p.accepted = true;
      } catch (const EngineError& e) {
        problems.push_back({p.path, OneLine(e.message())});
      }
    }
    if (stopped) break;
    plannedTotal = SaturatingAdd(plannedTotal, p.bytes);
    plan.push_back(p);
  }

  if (!stopped && input.checkFreeSpace) {
    struct Need {
      std::u16string label, target;
      int64_t bytes = 0;
    };
    std::map<std::u16string, Need> needs;
    std::vector<std::u16string> order;  // volumes as the documents first name them
    for (const Planned& p : plan) {
      if (!p.accepted) continue;
      const std::u16string t = targetOf(p.path);
      const std::u16string label = VolumeLabelFor(t);
      const std::u16string key = VolumeKey(label);
      auto it = needs.find(key);
      if (it == needs.end()) {
        it = needs.emplace(key, Need{label, t, 0}).first;
        order.push_back(key);
      }
      it->second.bytes = SaturatingAdd(it->second.bytes, p.bytes);
    }
    for (const std::u16string& key : order) {
      const Need& n = needs[key];
      const int64_t free = FreeSpaceForTarget(n.target, input.freeSpace);
      if (free < n.bytes) {
        host.ShowBox(NotEnoughSpaceBox(n.label, n.bytes, free));
        host.Refused(JobField::None);
        result.outcome = JobOutcome::NotEnoughSpace;
        result.total = n.bytes;
        return result;
      }
    }
  }

  // Within the job no file replaces another; a file that was there before
  // is replaced, as for one document.
  RunNames names(ExistingFiles::Replace);
  LeftoverSweep leftovers;
  JobProgress progress;
  progress.jobTotal = plannedTotal;
  int64_t before = 0;
  for (size_t i = 0; i < plan.size() && !stopped; ++i) {
    const Planned& p = plan[i];
    if (!p.accepted) continue;
    host.OnDocument(i, documents.size());
    JobInput one;
    one.sourceText = p.path;
    one.targetText = target;
    one.sameNameFolder = input.sameNameFolder;
    one.checkFreeSpace = false;  // done above, for all documents
    one.finalNames = &names;
    one.leftovers = &leftovers;
    one.startTick = input.startTick;
    progress.jobDone = before;
    OneDocumentHost inner(host, progress);
    try {
      const JobResult r = RunExtractionJob(one, inner);
      if (r.outcome == JobOutcome::Stopped) stopped = true;
      if (r.outcome == JobOutcome::Done) {
        if (result.done == 0) result.folderToOpen = r.targetFolder;
        ++result.done;
      }
      if (r.outcome == JobOutcome::Refused) problems.push_back({p.path, RefusalReason(static_cast<Box>(inner.refusal))});
    } catch (const EngineError& e) {
      problems.push_back({p.path, OneLine(e.message())});
    } catch (const std::bad_alloc&) {
      problems.push_back({p.path, kOutOfMemory});
    } catch (const std::exception&) {
      problems.push_back({p.path, kUnexpected});
    }
    result.count += inner.count;
    result.total = SaturatingAdd(result.total, inner.total);
    before = SaturatingAdd(before, p.bytes);
  }
  if (result.folderToOpen.empty()) result.folderToOpen = plan.empty() ? target : targetOf(plan[0].path);

  // Refusals found while sizing come before those found while writing;
  // the report lists them in the documents' order.
  std::vector<DocumentProblem> ordered;
  for (const std::u16string& folder : input.unreadableFolders) ordered.push_back({folder, kUnreadableFolder});
  for (const std::u16string& path : documents) {
    for (auto it = problems.begin(); it != problems.end(); ++it)
      if (it->path == path) {
        ordered.push_back(*it);
        problems.erase(it);
        break;
      }
  }
  result.problems = ordered;
  result.elapsedMs = TickCountMs() - input.startTick;
  result.outcome = stopped ? JobOutcome::Stopped : JobOutcome::Done;
  const BoxMessage report = DocumentsReportBox(documents.size(), result.done, result.count, result.total,
                                               result.elapsedMs, result.problems, stopped);
  if (host.ShowBox(report) == kAnswerYes) host.OpenFolder(result.folderToOpen);
  return result;
}

}  // namespace pelmora
