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
  HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, sizeof L"gdi");
  memcpy(GlobalLock(text), L"gdi", sizeof L"gdi");
  GlobalUnlock(text);
  EXPECT_TRUE(SetClipboardData(CF_UNICODETEXT, text));
  CloseClipboard();

  TClipBackuper backup(w.get());
  backup.BackupClip(true);
  std::vector<UINT> saved = FormatsOf(backup.Saved());
  for (UINT gdi : {UINT(CF_BITMAP), UINT(CF_ENHMETAFILE), UINT(CF_DSPENHMETAFILE)}) {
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
