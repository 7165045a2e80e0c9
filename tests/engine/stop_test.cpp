// A job that tells its progress inside large entries, stops when asked, and
// clears away what a killed job left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fixtures.h"
#include "fs/paths.h"
#include "job/job.h"
#include "fs/leftovers.h"
#include "text/text.h"

namespace pelmora {
namespace {

using test::RecordingHost;
using test::Store;
using test::TempDir;
using Names = std::vector<std::u16string>;

constexpr int64_t kMiB = 1 << 20;

JobInput Input(const std::u16string& source, const std::u16string& target) { return test::JobFor(source, target); }

// Two entries of several blocks each (one stored, one deflated), a small
// one between them, and one the filter leaves out.
struct BigDocument {
  TempDir dir;
  const std::string first = test::PatternBytes(3 * kMiB + 5, 1);
  const std::string small = "small";
  const std::string second = std::string(2 * kMiB + 7, 'z');
  std::u16string doc = dir / u"deck.pptx";
  std::u16string out = dir / u"out";
  BigDocument() {
    test::WriteBytes(doc, test::BuildZip({{"ppt/media/first.png", first, Store::Stored},
                                          {"ppt/media/small.png", small},
                                          {"ppt/slides/slide1.xml", "<p/>"},
                                          {"ppt/media/second.png", second, Store::Deflated}}));
  }
  int64_t Total() const { return static_cast<int64_t>(first.size() + small.size() + second.size()); }
};

TEST(JobProgress, MovesInsideLargeEntriesAndEndsAtTheTotal) {
  BigDocument d;
  RecordingHost host;
  const JobResult r = RunExtractionJob(Input(d.doc, d.out), host);
  ASSERT_EQ(r.outcome, JobOutcome::Done);
  ASSERT_FALSE(host.progress.empty());
  int64_t lastJob = 0;
  int insideFirst = 0;
  for (const JobProgress& p : host.progress) {
    EXPECT_EQ(p.jobTotal, d.Total());
    EXPECT_GE(p.jobDone, lastJob) << "progress never goes back";
    EXPECT_LE(p.entryDone, p.entrySize);
    lastJob = p.jobDone;
    if (p.entrySize == static_cast<int64_t>(d.first.size()) && p.entryDone < p.entrySize) ++insideFirst;
  }
  EXPECT_GE(insideFirst, 2) << "a 3 MiB entry is told in blocks, not only when done";
  EXPECT_EQ(host.progress.back().jobDone, d.Total());
  EXPECT_EQ(host.progress.back().entryDone, host.progress.back().entrySize);
}

enum class StopAt { WhileSizing, BetweenEntries, InsideFirstEntry, InsideSecondEntry };

struct StopCase {
  const char* name;
  StopAt at;
  Names written;  // besides the file that was there before
  int count;
};

TEST(JobStop, KeepsWhatWasWrittenAndDropsTheEntryInHand) {
  const StopCase cases[] = {
      {"while sizing", StopAt::WhileSizing, {}, 0},
      {"between entries", StopAt::BetweenEntries, {u"first.png"}, 1},
      {"inside the first entry", StopAt::InsideFirstEntry, {}, 0},
      {"inside the last entry", StopAt::InsideSecondEntry, {u"first.png", u"small.png"}, 2},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    BigDocument d;
    // An older second.png stays as it was: the stop comes before it is replaced.
    ForceDirectories(d.out);
    test::WriteBytes(JoinPath(d.out, u"second.png"), "older");
    RecordingHost host;
    host.reportAnswer = kAnswerYes;
    host.stopWhen = [&](const RecordingHost& h) {
      switch (c.at) {
        case StopAt::WhileSizing: return h.pumps == 2;
        case StopAt::BetweenEntries: return h.entries.size() == 1 && !h.progress.empty() &&
                                            h.progress.back().entryDone == h.progress.back().entrySize;
        case StopAt::InsideFirstEntry: return h.progress.size() == 1;
        case StopAt::InsideSecondEntry: return h.entries.size() == 3 && h.progress.back().entrySize == 2 * kMiB + 7 &&
                                               h.progress.back().entryDone > 0;
      }
      return false;
    };
    const JobResult r = RunExtractionJob(Input(d.doc, d.out), host);
    EXPECT_EQ(r.outcome, JobOutcome::Stopped);
    EXPECT_EQ(r.box, Box::StoppedReport);
    EXPECT_EQ(r.count, c.count);
    Names expected = c.written;
    expected.push_back(u"second.png");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(test::ListFolder(d.out), expected) << "no temporary file is left";
    EXPECT_EQ(test::ReadBytes(JoinPath(d.out, u"second.png")), "older");
    if (c.count > 0) {
      EXPECT_EQ(test::ReadBytes(JoinPath(d.out, u"first.png")), d.first);
    }
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].box, Box::StoppedReport);
    EXPECT_EQ(host.boxes[0].text, StoppedReportBox(r.count, r.total, r.elapsedMs).text);
    EXPECT_EQ(host.opened, std::vector<std::u16string>{d.out}) << "Yes opens the folder, as after a whole job";
  }
}

TEST(LeftoverTempFiles, OnlyOurExactPatternUnheldIsRemoved) {
  struct Case {
    const char16_t* name;
    bool removed;
  };
  const Case cases[] = {
      {u".~pelmora-123.tmp", true},
      {u".~pelmora-0.tmp", true},
      {u".~pelmora-140737488355327.tmp", true},  // the largest number a job makes
      {u".~pelmora-1234567890123456.tmp", false},
      {u".~pelmora-12a.tmp", false},
      {u".~pelmora-.tmp", false},
      {u"x.~pelmora-1.tmp", false},
      {u".~pelmora-1.tmp.bak", false},
      {u".~pelmora-2.TMP", false},
      {u".~PELMORA-3.tmp", false},  // other numbers: Windows folds case in names
      {u"image1.png", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsTempFileName(c.name), c.removed) << U16ToUtf8(c.name);

  TempDir dir;
  const std::u16string out = dir / u"out";
  ForceDirectories(out);
  for (const Case& c : cases) test::WriteBytes(JoinPath(out, c.name), "left");
  ForceDirectories(JoinPath(out, u".~pelmora-5.tmp"));  // a folder is never ours
  Names kept;
  for (const Case& c : cases)
    if (!c.removed) kept.push_back(c.name);
  kept.push_back(u".~pelmora-5.tmp");
  {
    // Held by another program, as another job holds the file it writes.
    test::WriteBytes(JoinPath(out, u".~pelmora-77.tmp"), "held");
    test::OtherHolder held(JoinPath(out, u".~pelmora-77.tmp"));
    kept.push_back(u".~pelmora-77.tmp");
    std::sort(kept.begin(), kept.end());

    // A dry run writes nothing and removes nothing.
    const std::u16string doc = dir / u"report.docx";
    test::WriteBytes(doc, test::BuildZip({{"word/media/new.png", "new"}}));
    RecordingHost dry;
    JobInput in = Input(doc, out);
    in.dryRun = true;
    RunExtractionJob(in, dry);
    EXPECT_EQ(test::ListFolder(out).size(), kept.size() + 3);

    RecordingHost host;
    RunExtractionJob(Input(doc, out), host);
    Names after = kept;
    after.push_back(u"new.png");
    std::sort(after.begin(), after.end());
    EXPECT_EQ(test::ListFolder(out), after);
  }
  EXPECT_EQ(RemoveLeftoverTempFiles(out), 1) << "once let go, the held one is a leftover too";
  for (const Case& c : cases) EXPECT_EQ(test::ReadBytes(JoinPath(out, c.name)), c.removed ? "" : "left");
}

}  // namespace
}  // namespace pelmora
