// What a running job shows outside its boxes: the percentage in the window
// title once the job has run for a moment, and the progress on the taskbar
// button. Both go back to normal when the job ends, whichever way.
#pragma once
#include <windows.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <string>

#include "job/job.h"

namespace pelmora {

class JobProgressView {
 public:
  // title: the window's normal title, given back at the end.
  JobProgressView(HWND window, std::wstring title, int64_t startTick);
  ~JobProgressView();
  JobProgressView(const JobProgressView&) = delete;
  JobProgressView& operator=(const JobProgressView&) = delete;

  void Update(const JobProgress& progress);
  // A job over several documents: the one in hand, from 0, of count; the
  // title names it from then on.
  void SetDocument(size_t index, size_t count);
  // The job's work is over (its report is next): the normal title again,
  // no progress on the taskbar.
  void Finish();
  // The title as normal; the taskbar shows the error while the error box is up.
  void ShowError();

 private:
  void RestoreTitle();

  HWND window_;
  std::wstring title_;
  int64_t startTick_;
  int shownPercent_ = -1;  // in the title; -1 while the title is the normal one
  size_t document_ = 0;
  size_t documents_ = 0;   // 0 for a job over one document
  size_t shownDocument_ = 0;
  bool finished_ = false;
  Microsoft::WRL::ComPtr<ITaskbarList3> taskbar_;  // null where the system has none
  int shownPerMille_ = -1;  // on the taskbar button
};

// "37% - Pelmora 1.0": the title while a job runs.
std::wstring ProgressTitle(int percent, const std::wstring& title);
// "37% · 2/30 - Pelmora 1.0": the same over several documents, the second of 30 in hand.
std::wstring ProgressTitle(int percent, size_t document, size_t documents, const std::wstring& title);
// Percent of total, 0 to 100; 0 when total is 0.
int ProgressPercent(int64_t done, int64_t total);

}  // namespace pelmora
