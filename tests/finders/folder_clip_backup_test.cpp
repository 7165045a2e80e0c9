// The whole clipboard saved and put back.
#include <gtest/gtest.h>

#include <algorithm>

#include "clip_backup.h"
#include "folder_support.h"

using namespace pelmora;
using pelmora_test::ClipFormat;
using pelmora_test::OwnWindow;
using pelmora_test::ReadClipboard;

namespace {

std::vector<UINT> FormatsOf(const std::vector<TClipData>& saved) {
  std::vector<UINT> f;
  for (const TClipData& d : saved) f.push_back(d.Format);
  return f;
}

TEST(ClipBackup, TextInSeveralFormatsAndARegisteredOneComeBackByteForByteInOrder) {
  OwnWindow w;
  UINT custom = RegisterClipboardFormatW(L"Pelmora test bytes");
  ASSERT_TRUE(pelmora_test::PutOnClipboard(
      w.get(), {{CF_UNICODETEXT, pelmora_test::TextBytes(L"你好, clipboard")},
                {custom, std::string("\x00\x01\x02\x00\xff tail", 10)},
                {CF_TEXT, std::string("ansi text\0", 10)}}));
  std::vector<ClipFormat> before = ReadClipboard(w.get());
  ASSERT_GE(before.size(), 3u);

  TClipBackuper backup(w.get());
  backup.BackupClip(true);
  ASSERT_TRUE(pelmora_test::PutTextOnClipboard(w.get(), L"the command's folder"));
  backup.RestoreClip();

  EXPECT_EQ(ReadClipboard(w.get()), before);
  EXPECT_TRUE(backup.Saved().empty());
}

// A picture the size of its frame, one red square; 100 x 100 logical units.
HMETAFILE MakeRedSquare() {
  HDC dc = CreateMetaFileW(nullptr);
  SetWindowExtEx(dc, 100, 100, nullptr);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(dc, red);
  SelectObject(dc, GetStockObject(NULL_PEN));
  Rectangle(dc, 0, 0, 101, 101);
  SelectObject(dc, old);
  HMETAFILE picture = CloseMetaFile(dc);
  DeleteObject(red);
  return picture;
}

std::vector<BYTE> BitsOf(HMETAFILE picture) {
  std::vector<BYTE> bits(GetMetaFileBitsEx(picture, 0, nullptr));
  if (!bits.empty()) GetMetaFileBitsEx(picture, static_cast<UINT>(bits.size()), bits.data());
  return bits;
}

// The colour at the middle of a 20 x 20 white bitmap the picture is played into.
COLORREF PlayedMiddle(HMETAFILE picture) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 20, 20);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all = {0, 0, 20, 20};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetMapMode(dc, MM_ANISOTROPIC);
  SetViewportExtEx(dc, 20, 20, nullptr);
  COLORREF middle = PlayMetaFile(dc, picture) ? GetPixel(dc, 10, 10) : CLR_INVALID;
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return middle;
}

// The clipboard deletes a metafile picture's metafile with its contents: a
// copy of the block alone would come back pointing at nothing.
TEST(ClipBackup, MetafilePictureComesBackAndPlays) {
  OwnWindow w;
  UINT custom = RegisterClipboardFormatW(L"Pelmora test bytes");
  HMETAFILE original = MakeRedSquare();
  ASSERT_NE(original, nullptr);
  ASSERT_EQ(PlayedMiddle(original), RGB(255, 0, 0));
  const std::vector<BYTE> originalBits = BitsOf(original);

  ASSERT_TRUE(pelmora_test::PutOnClipboard(
      w.get(), {{CF_UNICODETEXT, pelmora_test::TextBytes(L"图 and text")}, {custom, std::string("\x01\x00\x02", 3)}}));
  ASSERT_TRUE(OpenClipboard(w.get()));
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
  *static_cast<METAFILEPICT*>(GlobalLock(block)) = METAFILEPICT{MM_ANISOTROPIC, 2000, 2000, original};
  GlobalUnlock(block);
  EXPECT_TRUE(SetClipboardData(CF_METAFILEPICT, block));
  CloseClipboard();
  std::vector<ClipFormat> before = ReadClipboard(w.get());
  ASSERT_NE(std::find_if(before.begin(), before.end(), [](const ClipFormat& f) { return f.format == CF_METAFILEPICT; }),
            before.end());

  TClipBackuper backup(w.get());
  backup.BackupClip(true);
  ASSERT_TRUE(pelmora_test::PutTextOnClipboard(w.get(), L"the command's folder"));
  backup.RestoreClip();

  EXPECT_EQ(ReadClipboard(w.get()), before);
  ASSERT_TRUE(OpenClipboard(w.get()));
  METAFILEPICT header = {};
  COLORREF middle = CLR_INVALID;
  std::vector<BYTE> bits;
  if (HANDLE h = GetClipboardData(CF_METAFILEPICT)) {
    if (const auto* p = static_cast<const METAFILEPICT*>(GlobalLock(h))) {
      header = *p;
      GlobalUnlock(h);
      middle = PlayedMiddle(header.hMF);
      bits = BitsOf(header.hMF);
    }
  }
  CloseClipboard();
  EXPECT_EQ(header.mm, MM_ANISOTROPIC);
  EXPECT_EQ(header.xExt, 2000);
  EXPECT_EQ(header.yExt, 2000);
  EXPECT_EQ(middle, RGB(255, 0, 0));
  EXPECT_EQ(bits, originalBits);
}

TEST(ClipBackup, GdiFormatsAreLeftOutAndTheRestKept) {
  OwnWindow w;
  ASSERT_TRUE(OpenClipboard(w.get()));
  EmptyClipboard();
  HBITMAP bitmap = CreateBitmap(4, 4, 1, 32, nullptr);
  HDC meta = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  Rectangle(meta, 0, 0, 10, 10);
  HENHMETAFILE emf = CloseEnhMetaFile(meta);
  EXPECT_TRUE(SetClipboardData(CF_BITMAP, bitmap));
  EXPECT_TRUE(SetClipboardData(CF_ENHMETAFILE, emf));
  struct {
    LOGPALETTE head;
    PALETTEENTRY more[1];
  } colours = {{0x300, 2, {{255, 0, 0, 0}}}, {{0, 0, 255, 0}}};
  EXPECT_TRUE(SetClipboardData(CF_PALETTE, CreatePalette(&colours.head)));
  HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, sizeof L"gdi");
  memcpy(GlobalLock(text), L"gdi", sizeof L"gdi");
  GlobalUnlock(text);
  EXPECT_TRUE(SetClipboardData(CF_UNICODETEXT, text));
  CloseClipboard();

  TClipBackuper backup(w.get());
  backup.BackupClip(true);
  std::vector<UINT> saved = FormatsOf(backup.Saved());
  for (UINT gdi : {UINT(CF_BITMAP), UINT(CF_ENHMETAFILE), UINT(CF_DSPENHMETAFILE), UINT(CF_PALETTE)}) {
    EXPECT_EQ(std::count(saved.begin(), saved.end(), gdi), 0) << "format " << gdi;
  }
  EXPECT_EQ(std::count(saved.begin(), saved.end(), UINT(CF_UNICODETEXT)), 1);
  backup.RestoreClip();
  EXPECT_EQ(pelmora_test::ClipboardText(w.get()), L"gdi");
}

TEST(ClipBackup, EmptyClipboardStaysEmptyAndASecondRestoreEmptiesIt) {
  OwnWindow w;
  ASSERT_TRUE(pelmora_test::PutOnClipboard(w.get(), {}));
  TClipBackuper backup(w.get());
  backup.BackupClip(true);
  EXPECT_TRUE(backup.Saved().empty());
  ASSERT_TRUE(pelmora_test::PutTextOnClipboard(w.get(), L"written meanwhile"));
  backup.RestoreClip();
  EXPECT_TRUE(ReadClipboard(w.get()).empty());

  ASSERT_TRUE(pelmora_test::PutTextOnClipboard(w.get(), L"kept"));
  backup.BackupClip(true);
  backup.RestoreClip();
  EXPECT_EQ(pelmora_test::ClipboardText(w.get()), L"kept");
  backup.RestoreClip();
  EXPECT_TRUE(ReadClipboard(w.get()).empty());
}

TEST(ClipBackup, WaitsForAnotherProgramHoldingTheClipboard) {
  OwnWindow w;
  ASSERT_TRUE(pelmora_test::PutTextOnClipboard(w.get(), L"held text 保留"));
  std::vector<ClipFormat> before = ReadClipboard(w.get());
  // The holder opens the clipboard only when told, however long it took to
  // start.
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, L"Local\\pelmora-he-cliphold");
  pelmora_test::Peer holder({L"cliphold|500|Local\\pelmora-he-cliphold"});
  SetEvent(go);
  ULONGLONG deadline = GetTickCount64() + 5000;
  while (!GetOpenClipboardWindow() && GetTickCount64() < deadline) Sleep(5);
  CloseHandle(go);
  ASSERT_NE(GetOpenClipboardWindow(), nullptr) << "the peer never opened the clipboard";

  ULONGLONG start = GetTickCount64();
  TClipBackuper backup(w.get());
  backup.BackupClip(true);
  EXPECT_GE(GetTickCount64() - start, 100u);
  ASSERT_EQ(WaitForSingleObject(holder.process(), 5000), WAIT_OBJECT_0);

  ASSERT_TRUE(pelmora_test::PutTextOnClipboard(w.get(), L"overwritten"));
  backup.RestoreClip();
  EXPECT_EQ(ReadClipboard(w.get()), before);
}

}  // namespace
