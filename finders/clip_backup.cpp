#include "clip_backup.h"

#include <cstring>

namespace pelmora {

namespace {

// After the paced retries, a few more quick tries before giving up.
const int kUnpausedTries = 5;

class ClipboardCloser {
 public:
  ~ClipboardCloser() { CloseClipboard(); }
};

// A copy of h's block in a new movable block, or null when it cannot be made.
HGLOBAL CopyBlock(HANDLE h) {
  SIZE_T size = GlobalSize(h);
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, size);
  if (!copy) return nullptr;
  void* from = GlobalLock(h);
  void* to = GlobalLock(copy);
  if (!from || !to) {
    if (from) GlobalUnlock(h);
    if (to) GlobalUnlock(copy);
    GlobalFree(copy);
    return nullptr;
  }
  std::memcpy(to, from, size);
  GlobalUnlock(h);
  GlobalUnlock(copy);
  return copy;
}

}  // namespace

bool IsGdiClipboardFormat(UINT format) {
  return format == CF_BITMAP || format == CF_ENHMETAFILE || format == CF_DSPENHMETAFILE;
}

bool OpenClipboardPatiently(HWND owner, int pausedFailures) {
  for (int failures = 0;;) {
    if (OpenClipboard(owner)) return true;
    if (GetLastError() != ERROR_ACCESS_DENIED && GetOpenClipboardWindow() == nullptr) return false;
    ++failures;
    if (failures <= pausedFailures) {
      Sleep(static_cast<DWORD>(failures) * 100);
    } else if (failures > pausedFailures + kUnpausedTries) {
      return false;
    }
  }
}

TClipBackuper::TClipBackuper(HWND owner) : owner_(owner) {}

TClipBackuper::~TClipBackuper() { ClearClipList(); }

void TClipBackuper::ClearClipList() {
  // Blocks never handed to the clipboard are ours to free.
  for (TClipData& d : ClipList) GlobalFree(d.Data);
  ClipList.clear();
}

void TClipBackuper::BackupClip(bool IgnorUnSafeFormat) {
  ClearClipList();
  if (!OpenClipboardPatiently(owner_, 4)) return;
  ClipboardCloser closer;
  int n = CountClipboardFormats();
  UINT format = 0;
  for (int i = 0; i < n; ++i) {
    format = EnumClipboardFormats(format);
    if (format == 0) break;
    if (IgnorUnSafeFormat && IsGdiClipboardFormat(format)) continue;
    HANDLE h = GetClipboardData(format);
    if (!h) continue;
    HGLOBAL copy = CopyBlock(h);
    if (copy) ClipList.push_back(TClipData{format, copy});
  }
}

void TClipBackuper::RestoreClip() {
  if (!OpenClipboardPatiently(owner_, 5)) return;
  ClipboardCloser closer;
  EmptyClipboard();
  for (TClipData& d : ClipList) {
    // On success the block is the clipboard's; on failure it is still ours.
    if (!SetClipboardData(d.Format, d.Data)) GlobalFree(d.Data);
  }
  ClipList.clear();
}

}  // namespace pelmora
