// The extraction job: check the inputs, size up what is wanted, and copy
// the wanted media entries flat into the target folder. Boxes, the filter
// controls and the message pump belong to the host.
#include "job.h"

#include "archive.h"
#include "errors.h"
#include "fs.h"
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

// The entries the job takes: in the media folder, with a bare name (the
// folder's own entry has none and is passed over), and wanted by the filter
// as the host has it now.
bool IsTaken(const ArchiveEntry& e, const std::u16string& mediaFolder, const FilterSnapshot& filter) {
  if (e.isDirectory || BareName(e.name).empty()) return false;
  return IsInMediaFolder(e.name, mediaFolder) && IsEntryWanted(filter, e.name, e.size);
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

int64_t FreeSpaceForTarget(const std::u16string& target, const FreeSpaceQueries& q) {
  if (StartsWithDriveLetter(target)) return q.drive(target[0]);
  return q.volume(target);
}

}  // namespace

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
  {
    Archive archive(source);

    if (input.checkFreeSpace && !listOnly) {
      const int64_t free = FreeSpaceForTarget(target, input.freeSpace);
      int64_t total = 0;
      for (int64_t i = 0; i < archive.Count(); ++i) {
        host.PumpMessages();
        const FilterSnapshot filter = host.ReadFilter();
        const ArchiveEntry& e = archive.Entry(i);
        // Sizes come from the directory and may lie: a sum past the signed
        // range stays at its top, which no disk has free.
        if (IsTaken(e, mediaFolder, filter)) total = e.size > INT64_MAX - total ? INT64_MAX : total + e.size;
      }
      if (free < total) {
        host.ShowBox(NotEnoughSpaceBox(VolumeLabelFor(target), total, free));
        host.Refused(JobField::None);
        result.outcome = JobOutcome::NotEnoughSpace;
        result.box = Box::NotEnoughSpace;
        result.total = total;
        return result;
      }
    }

    const std::u16string folder = FullPath(target);
    if (!input.dryRun) ForceDirectories(folder);

    for (int64_t i = 0; i < archive.Count(); ++i) {
      host.PumpMessages();
      const FilterSnapshot filter = host.ReadFilter();
      const ArchiveEntry& e = archive.Entry(i);
      if (!IsTaken(e, mediaFolder, filter)) continue;
      const std::u16string bare = BareName(e.name);
      const std::u16string problem = FileNameProblem(bare);
      if (!problem.empty()) throw EngineError(u"图片文件名无法使用：" + e.name + u"（" + problem + u"）");
      host.OnEntry(e.name, e.size);
      if (listOnly) {
        ++result.count;
        result.total += e.size;
        continue;
      }
      const std::u16string taken =
          input.dryRun ? PlanFinalName(folder, bare, input.finalNames) : archive.ExtractTo(i, folder, bare, input.finalNames);
      host.OnPlaced(e.name, e.size, taken);
      if (taken.empty()) continue;  // an older file kept its name
      ++result.count;
      result.total += e.size;
    }
  }  // the archive closes before the report

  result.elapsedMs = TickCountMs() - input.startTick;
  result.outcome = JobOutcome::Done;
  result.box = Box::Report;
  if (host.ShowBox(ReportBox(result.count, result.total, result.elapsedMs)) == kAnswerYes) host.OpenFolder(target);
  return result;
}

}  // namespace pelmora
