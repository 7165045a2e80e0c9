// The texts, captions and flags of the job's message boxes.
#pragma once
#include <cstdint>
#include <string>

namespace pelmora {

// Same values as the Win32 MB_* flags, so the window can pass them on.
enum : unsigned {
  kBoxOk = 0x0,
  kBoxYesNo = 0x4,
  kBoxIconError = 0x10,
  kBoxIconQuestion = 0x20,
  kBoxIconWarning = 0x30,
  kBoxIconInformation = 0x40,
};
enum BoxAnswer { kAnswerOk = 1, kAnswerYes = 6, kAnswerNo = 7 };

enum class Box { SourceEmpty = 1, SourceMissing, WrongExtension, NotOfficeFile, NotArchive, TargetEmpty, NotEnoughSpace, Report,
                 StopQuestion, StoppedReport, FolderQuestion, FolderWithoutDocuments };

struct BoxMessage {
  Box box;
  std::u16string text;
  std::u16string caption;
  unsigned flags;
};

// Boxes 1 to 6; the source path is used by box 5 only.
BoxMessage RefusalBox(Box box, const std::u16string& sourcePath = {});
// Box 7; volume is the first character of the target as typed (or, for a
// target without a drive letter, the root of its volume).
BoxMessage NotEnoughSpaceBox(const std::u16string& volume, int64_t total, int64_t free);
// Box 8.
BoxMessage ReportBox(int count, int64_t total, int64_t elapsedMs);
// Asked when the user wants to stop a running job (Esc, closing the window).
BoxMessage StopQuestionBox();
// Box 8 after a stop, for what was written until then.
BoxMessage StoppedReportBox(int count, int64_t total, int64_t elapsedMs);
// Box 8 without its last question, for the command line.
std::u16string ReportSummary(int count, int64_t total, int64_t elapsedMs);

}  // namespace pelmora
