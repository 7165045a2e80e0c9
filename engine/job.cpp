// The extraction job: check the inputs, size up what is wanted, and copy
// the wanted media entries flat into the target folder. Boxes, the filter
// controls and the message pump belong to the host.
#include "job.h"

#include "archive.h"
#include "errors.h"
#include "fs.h"
#include "leftovers.h"
#include "media_folder.h"
#include "office_file.h"
#include "text.h"

namespace pelmora {
namespace {

const std::u16string kPathBlanks = u" ";
bool StartsWithDriveLetter(const std::u16string& path) {
  return path.size() >= 2 && path[1] == u':' &&
         ((path[0] >= u'a' && path[0] <= u'z') || (path[0] >= u'A' && path[0] <= u'Z'));
}

JobResult Refuse(JobHost& host, Box box, JobField field, const std::u16string& source = {}) {
  host.ShowBox(RefusalBox(box, source));
  host.Refused(field);
  JobResult r;
  r.outcome = JobOutcome::Refused;
  r.box = box;
  return r;
}

// The entries the job takes: in the media folder (every entry of a compound
// document is a picture), with a bare name (the folder's own entry has none
// and is passed over), and wanted by the filter as the host has it now.
bool IsTaken(const Archive& archive, const ArchiveEntry& e, const std::u16string& mediaFolder,
             const FilterSnapshot& filter) {
  if (e.isDirectory || BareName(e.name).empty()) return false;
  return (archive.EntriesAreMedia() || IsInMediaFolder(e.name, mediaFolder)) && IsEntryWanted(filter, e.name, e.size);
}

// Sizes come from the directory and may lie: a sum past the signed range
// stays at its top, which no disk has free.
int64_t SaturatingAdd(int64_t sum, int64_t size) { return size > INT64_MAX - sum ? INT64_MAX : sum + size; }

// Lets the front end process its messages; false when the user stopped the job meanwhile.
bool PumpAndGoOn(JobHost& host) {
  host.PumpMessages();
  return !host.StopRequested();
}

// The name an entry would take on a dry run: what is on disk now stands in
// for what would be there, and this run's claims hold as if written.
std::u16string PlanFinalName(const std::u16string& folder, const std::u16string& bare, FinalNames* names) {
  FinalNames replaceAsTheWindowDoes;
  std::u16string taken;
  const auto look = [](const std::u16string& path, bool replace) {
    return !replace && (FileExists(path) || DirectoryExists(path)) ? PlaceResult::Taken : PlaceResult::Placed;
  };
  if (!TakeFinalName(folder, bare, names ? *names : replaceAsTheWindowDoes, look, &taken))
    throw EngineError(u"没有可用的文件名：" + bare);
  return taken;
}

// The bytes of the entries the job takes, as the directory states them.
int64_t SumTakenEntries(const Archive& archive, const std::u16string& mediaFolder, JobHost& host, bool* stopped) {
  int64_t planned = 0;
  *stopped = false;
  for (int64_t i = 0; i < archive.Count(); ++i) {
    if (!PumpAndGoOn(host)) {
      *stopped = true;
      break;
    }
    const FilterSnapshot filter = host.ReadFilter();
    const ArchiveEntry& e = archive.Entry(i);
    if (IsTaken(archive, e, mediaFolder, filter)) planned = SaturatingAdd(planned, e.size);
  }
  return planned;
}

}  // namespace

int64_t FreeSpaceForTarget(const std::u16string& target, const FreeSpaceQueries& q) {
  if (StartsWithDriveLetter(target)) return q.drive(target[0]);
  return q.volume(target);
}

int CheckSourceDocument(const std::u16string& trimmedSource) {
  if (const int box = CheckSourcePath(trimmedSource)) return box;
  return Archive::IsValid(trimmedSource) ? 0 : static_cast<int>(Box::NotArchive);
}

int64_t PlannedBytes(const std::u16string& source, JobHost& host, bool* stopped) {
  Archive archive(source);
  return SumTakenEntries(archive, MediaFolderFor(source), host, stopped);
}

int CheckSourcePath(const std::u16string& trimmedSource) {
  if (trimmedSource.empty()) return static_cast<int>(Box::SourceEmpty);
  if (!FileExists(trimmedSource)) return static_cast<int>(Box::SourceMissing);
  if (!HasOfficeExtension(trimmedSource)) return static_cast<int>(Box::WrongExtension);
  if (!IsOfficeFile(trimmedSource)) return static_cast<int>(Box::NotOfficeFile);
  return 0;
}

std::u16string SameNameFolder(const std::u16string& source) {
  size_t nameStart = 0;
  for (size_t i = 0; i < source.size(); ++i)
    if (IsPathSeparator(source[i])) nameStart = i + 1;
  const size_t dot = source.rfind(u'.');
  if (dot == std::u16string::npos || dot < nameStart) return source;
  return source.substr(0, dot);
}

JobResult RunExtractionJob(const JobInput& input, JobHost& host) {
  const std::u16string source = TrimChars(input.sourceText, kPathBlanks);
  if (const int box = CheckSourcePath(source)) return Refuse(host, static_cast<Box>(box), JobField::Source);
  if (!Archive::IsValid(source)) return Refuse(host, Box::NotArchive, JobField::Source, source);

  const std::u16string mediaFolder = MediaFolderFor(source);
  const std::u16string target = input.sameNameFolder ? SameNameFolder(source) : TrimChars(input.targetText, kPathBlanks);
  // A dry run without a target only lists the entries.
  const bool listOnly = input.dryRun && target.empty();
  if (target.empty() && !listOnly) return Refuse(host, Box::TargetEmpty, JobField::Target);

  JobResult result;
  result.targetFolder = target;
  bool stopped = false;
  {
    Archive archive(source);

    // Sized before anything is written: the free-space check needs the sum,
    // and progress is told against it.
    const int64_t planned = SumTakenEntries(archive, mediaFolder, host, &stopped);
    if (!stopped && input.checkFreeSpace && !listOnly) {
      const int64_t free = FreeSpaceForTarget(target, input.freeSpace);
      if (free < planned) {
        host.ShowBox(NotEnoughSpaceBox(VolumeLabelFor(target), planned, free));
        host.Refused(JobField::None);
        result.outcome = JobOutcome::NotEnoughSpace;
        result.box = Box::NotEnoughSpace;
        result.total = planned;
        return result;
      }
    }

    const std::u16string folder = FullPath(target);
    if (!input.dryRun && !stopped) {
      ForceDirectories(folder);
      if (input.leftovers)
        input.leftovers->Clear(folder);
      else
        RemoveLeftoverTempFiles(folder);
    }

    JobProgress progress;
    progress.jobTotal = planned;
    for (int64_t i = 0; i < archive.Count() && !stopped; ++i) {
      if (!PumpAndGoOn(host)) {
        stopped = true;
        break;
      }
      const FilterSnapshot filter = host.ReadFilter();
      const ArchiveEntry& e = archive.Entry(i);
      if (!IsTaken(archive, e, mediaFolder, filter)) continue;
      const std::u16string bare = BareName(e.name);
      const std::u16string problem = FileNameProblem(bare);
      if (!problem.empty()) throw EngineError(u"图片文件名无法使用：" + e.name + u"（" + problem + u"）");
      host.OnEntry(e.name, e.size);
      const int64_t before = progress.jobDone;
      progress.entrySize = e.size;
      std::u16string taken = bare;
      if (!listOnly && input.dryRun) {
        taken = PlanFinalName(folder, bare, input.finalNames);
      } else if (!input.dryRun) {
        try {
          taken = archive.ExtractTo(
              i, folder, bare,
              [&](int64_t written) {
                progress.entryDone = written;
                progress.jobDone = SaturatingAdd(before, written);
                host.OnProgress(progress);
                return PumpAndGoOn(host);
              },
              input.finalNames);
        } catch (const CopyStopped&) {
          stopped = true;
          break;
        }
      }
      progress.entryDone = e.size;
      progress.jobDone = SaturatingAdd(before, e.size);
      host.OnProgress(progress);
      if (!listOnly) host.OnPlaced(e.name, e.size, taken);
      if (taken.empty()) continue;  // an older file kept its name
      ++result.count;
      result.total = SaturatingAdd(result.total, e.size);
    }
  }  // the archive closes before the report

  result.elapsedMs = TickCountMs() - input.startTick;
  result.outcome = stopped ? JobOutcome::Stopped : JobOutcome::Done;
  result.box = stopped ? Box::StoppedReport : Box::Report;
  const BoxMessage report = stopped ? StoppedReportBox(result.count, result.total, result.elapsedMs)
                                    : ReportBox(result.count, result.total, result.elapsedMs);
  if (host.ShowBox(report) == kAnswerYes) host.OpenFolder(target);
  return result;
}

}  // namespace pelmora
