/*
 * Shows a job's progress in the window title and on the taskbar button, and takes both back
 * afterwards. Update writes only what has changed, and SetDocument merely stores numbers for the
 * next Update to show. Finish and ShowError both go through RestoreTitle, after which further
 * updates are ignored.
 */
#include "job_progress.h"

#include "fs/paths.h"

namespace pelmora {
namespace {

// A job that ends sooner leaves the title alone: it would only flicker.
constexpr int64_t kTitleAfterMs = 1000;

}  // namespace

std::wstring ProgressTitle(int percent, const std::wstring& title) {
  return std::to_wstring(percent) + L"% - " + title;
}

std::wstring ProgressTitle(int percent, size_t document, size_t documents, const std::wstring& title) {
  return std::to_wstring(percent) + L"% \u00B7 " + std::to_wstring(document) + L"/" + std::to_wstring(documents) +
         L" - " + title;
}

int ProgressPercent(int64_t done, int64_t total) {
  // Comes first, so a total of 0 gives 0 whatever done is, and the division below never meets a
  // zero.
  if (total <= 0 || done <= 0) return 0;
  if (done >= total) return 100;
  // In floating point, as done * 100 can pass the 64-bit range; 100 only
  // when all is done.
  const int percent = static_cast<int>(100.0 * static_cast<double>(done) / static_cast<double>(total));
  // 995 of 1000 is 99.5 and shows as 99.
  return percent < 99 ? percent : 99;
}

JobProgressView::JobProgressView(HWND window, std::wstring title, int64_t startTick)
    : window_(window), title_(std::move(title)), startTick_(startTick) {
  // Creation fails when COM is not initialised on this thread; the title then shows the progress
  // alone. HrInit has to succeed before the other taskbar calls are used.
  if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&taskbar_))) &&
      SUCCEEDED(taskbar_->HrInit()))
    taskbar_->SetProgressState(window_, TBPF_NORMAL);
  else
    taskbar_.Reset();
}

JobProgressView::~JobProgressView() { Finish(); }

// Can run twice, as the destructor calls it again: the second time there is no title left to
// restore. After ShowError it also clears the error state from the button.
void JobProgressView::Finish() {
  if (taskbar_) taskbar_->SetProgressState(window_, TBPF_NOPROGRESS);
  RestoreTitle();
}

void JobProgressView::RestoreTitle() {
  // A title never changed is not written back, and the window may be gone by now.
  if (shownPercent_ >= 0 && IsWindow(window_)) SetWindowTextW(window_, title_.c_str());
  shownPercent_ = -1;
  finished_ = true;
}

void JobProgressView::Update(const JobProgress& progress) {
  if (finished_) return;
  if (taskbar_) {
    // Every value goes to the shell's process: told only when the button
    // would show a change, not after each of thousands of small pictures.
    const ULONGLONG total = progress.jobTotal > 0 ? static_cast<ULONGLONG>(progress.jobTotal) : 1;
    const ULONGLONG done = progress.jobDone > 0 ? static_cast<ULONGLONG>(progress.jobDone) : 0;
    const ULONGLONG shown = done < total ? done : total;
    // Steps of a thousandth: 1234 of 100000 gives 12, and the next value is sent at 1300.
    const int perMille = static_cast<int>(1000.0 * static_cast<double>(shown) / static_cast<double>(total));
    if (perMille != shownPerMille_) {
      shownPerMille_ = perMille;
      taskbar_->SetProgressValue(window_, shown, total);
    }
  }
  if (TickCountMs() - startTick_ < kTitleAfterMs) return;
  const int percent = ProgressPercent(progress.jobDone, progress.jobTotal);
  // The document counts too, since a new one can begin at the same percentage.
  if (percent == shownPercent_ && document_ == shownDocument_) return;
  shownPercent_ = percent;
  shownDocument_ = document_;
  SetWindowTextW(window_, (documents_ ? ProgressTitle(percent, document_ + 1, documents_, title_)
                                      : ProgressTitle(percent, title_)).c_str());
}

void JobProgressView::SetDocument(size_t index, size_t count) {
  document_ = index;
  documents_ = count;
}

void JobProgressView::ShowError() {
  RestoreTitle();
  if (taskbar_) taskbar_->SetProgressState(window_, TBPF_ERROR);
}

}  // namespace pelmora
