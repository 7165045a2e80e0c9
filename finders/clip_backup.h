// A copy of the whole clipboard, taken before a command overwrites it and put
// back afterwards, so the user's own clipboard survives the look-up.
#pragma once
#include <windows.h>

#include <vector>

namespace pelmora {

// One saved format: its number and a global memory block holding a copy of
// its data. The block belongs to the backuper until RestoreClip hands it to
// the clipboard. A metafile picture's block holds only its header (the
// metafile handle in it is dead by then); the metafile itself is kept as its
// bits and made anew on restore.
struct TClipData {
  UINT Format = 0;
  HGLOBAL Data = nullptr;
  std::vector<BYTE> MetafileBits;
};

class TClipBackuper {
 public:
  // The clipboard is opened on this window; after RestoreClip it owns the
  // clipboard. It must be a window of the calling thread.
  explicit TClipBackuper(HWND owner);
  ~TClipBackuper();
  TClipBackuper(const TClipBackuper&) = delete;
  TClipBackuper& operator=(const TClipBackuper&) = delete;

  // Saves every format held in a memory block, and metafile pictures with
  // their metafiles. With IgnorUnSafeFormat the formats whose data is a GDI
  // object or belongs to the clipboard's owner (IsGdiClipboardFormat) are
  // left out; the system makes the other picture forms again from what is
  // put back. Returns with whatever could be saved.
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

// Bitmaps, palettes, enhanced metafiles, owner-display and private GDI
// formats: no memory block to copy.
bool IsGdiClipboardFormat(UINT format);

}  // namespace pelmora
