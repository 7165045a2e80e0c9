#include "clip_backup.h"

#include <cstring>
#include <utility>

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

bool IsMetafilePicture(UINT format) { return format == CF_METAFILEPICT || format == CF_DSPMETAFILEPICT; }

// A metafile picture: the header in a new block, with no metafile in it yet,
// and the metafile's bits. False when either cannot be had.
bool CopyMetafilePicture(HANDLE h, TClipData& d) {
  const auto* picture = static_cast<const METAFILEPICT*>(GlobalLock(h));
  if (!picture) return false;
  METAFILEPICT header = *picture;
  GlobalUnlock(h);
  UINT size = GetMetaFileBitsEx(header.hMF, 0, nullptr);
  if (size == 0) return false;
  d.MetafileBits.resize(size);
  if (GetMetaFileBitsEx(header.hMF, size, d.MetafileBits.data()) != size) return false;
  header.hMF = nullptr;
  d.Data = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof header);
  auto* copy = d.Data ? static_cast<METAFILEPICT*>(GlobalLock(d.Data)) : nullptr;
  if (!copy) return false;
  *copy = header;
  GlobalUnlock(d.Data);
  return true;
}

// Makes the saved metafile anew inside its header block; the clipboard
// deletes it with the block. False when it cannot be made.
bool RebuildMetafilePicture(TClipData& d) {
  auto* picture = static_cast<METAFILEPICT*>(GlobalLock(d.Data));
  if (!picture) return false;
  picture->hMF = SetMetaFileBitsEx(static_cast<UINT>(d.MetafileBits.size()), d.MetafileBits.data());
  bool made = picture->hMF != nullptr;
  GlobalUnlock(d.Data);
  return made;
}

void DeleteRebuiltMetafile(HGLOBAL block) {
  if (auto* picture = static_cast<METAFILEPICT*>(GlobalLock(block))) {
    if (picture->hMF) DeleteMetaFile(picture->hMF);
    picture->hMF = nullptr;
    GlobalUnlock(block);
  }
}

}  // namespace

bool IsGdiClipboardFormat(UINT format) {
  switch (format) {
    case CF_BITMAP:
    case CF_DSPBITMAP:
    case CF_PALETTE:
    case CF_ENHMETAFILE:
    case CF_DSPENHMETAFILE:
    case CF_OWNERDISPLAY:
      return true;
    default:
      return format >= CF_GDIOBJFIRST && format <= CF_GDIOBJLAST;
  }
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
    TClipData d;
    d.Format = format;
    if (IsMetafilePicture(format)) {
      if (!CopyMetafilePicture(h, d)) {
        GlobalFree(d.Data);
        continue;
      }
    } else if (!(d.Data = CopyBlock(h))) {
      continue;
    }
    ClipList.push_back(std::move(d));
  }
}

void TClipBackuper::RestoreClip() {
  if (!OpenClipboardPatiently(owner_, 5)) return;
  ClipboardCloser closer;
  EmptyClipboard();
  for (TClipData& d : ClipList) {
    bool metafile = IsMetafilePicture(d.Format);
    if (metafile && !RebuildMetafilePicture(d)) {
      GlobalFree(d.Data);
      continue;
    }
    // On success the block (and its metafile) is the clipboard's; on failure
    // it is still ours.
    if (!SetClipboardData(d.Format, d.Data)) {
      if (metafile) DeleteRebuiltMetafile(d.Data);
      GlobalFree(d.Data);
    }
  }
  ClipList.clear();
}

}  // namespace pelmora
