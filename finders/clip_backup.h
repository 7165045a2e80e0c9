// A copy of the whole clipboard, taken before a command overwrites it and put
// back afterwards, so the user's own clipboard survives the look-up.
#pragma once
#include <windows.h>

#include <vector>

namespace pelmora {

// One saved format: its number and a global memory block holding a copy of
// its data. The block belongs to the backuper until RestoreClip hands it to
// the clipboard.
struct TClipData {
  UINT Format = 0;
  HGLOBAL Data = nullptr;
};

class TClipBackuper {
 public:
  // The clipboard is opened on this window; after RestoreClip it owns the
  // clipboard. It must be a window of the calling thread.
  explicit TClipBackuper(HWND owner);
  ~TClipBackuper();
  TClipBackuper(const TClipBackuper&) = delete;
  TClipBackuper& operator=(const TClipBackuper&) = delete;

  // Saves every format held in a memory block. With IgnorUnSafeFormat the
  // GDI-handle formats (CF_BITMAP, CF_ENHMETAFILE, CF_DSPENHMETAFILE) are left
  // out. Returns with whatever could be saved.
  void BackupClip(bool IgnorUnSafeFormat);
  // Empties the clipboard and puts the saved formats back in their order.
  void RestoreClip();

  const std::vector<TClipData>& Saved() const { return ClipList; }

 private:
  void ClearClipList();

  HWND owner_;
  std::vector<TClipData> ClipList;
};

// Opens the clipboard on `owner`, pausing failure x 100 ms after each of the
// first `pausedFailures` failures while another program holds it, then
// trying a few more times without pause. False when it stays closed.
bool OpenClipboardPatiently(HWND owner, int pausedFailures);

bool IsGdiClipboardFormat(UINT format);

}  // namespace pelmora
