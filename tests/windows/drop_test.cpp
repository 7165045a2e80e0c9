// Files, folders and shortcuts dropped on the window, built as the shell
// builds them and sent at chosen points of the form.
#include <shlobj.h>

#include <algorithm>

#include "dpi.h"
#include "dropped_item.h"
#include "fixtures.h"
#include "pointer.h"
#include "popup_menu.h"
#include "shortcut.h"
#include "window_fixture.h"

namespace pelmora::test {
namespace {

const wchar_t kCaption[] = L"不受支持的文件";
const wchar_t M2[] = L"当前拖拽的第一个文件不是真正的 Office、WPS 或 OpenDocument 文档\r或者正被其它程序使用\r不能作为待处理的 Office 文件";
const wchar_t M3[] = L"当前拖拽的第一个文件不是受支持的文档\r支持 Office、WPS 和 OpenDocument 文档\r不能作为待处理的 Office 文件";

// The block the shell hands over with WM_DROPFILES; the window frees it.
HDROP DropBlock(const std::vector<std::wstring>& paths) {
  size_t chars = 1;
  for (const auto& p : paths) chars += p.size() + 1;
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + chars * sizeof(wchar_t));
  auto* df = static_cast<DROPFILES*>(GlobalLock(g));
  df->pFiles = sizeof(DROPFILES);
  df->fWide = TRUE;
  wchar_t* out = reinterpret_cast<wchar_t*>(df + 1);
  for (const auto& p : paths) {
    std::copy(p.begin(), p.end(), out);
    out += p.size() + 1;
  }
  GlobalUnlock(g);
  return static_cast<HDROP>(g);
}

void WriteShortcut(const std::wstring& lnk, const std::wstring& target) {
  IShellLinkW* link = nullptr;
  ASSERT_HRESULT_SUCCEEDED(
      CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, reinterpret_cast<void**>(&link)));
  link->SetPath(target.c_str());
  IPersistFile* file = nullptr;
  ASSERT_HRESULT_SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)));
  EXPECT_HRESULT_SUCCEEDED(file->Save(lnk.c_str(), TRUE));
  file->Release();
  link->Release();
}

// Shortcut files written byte by byte, for what the shell's own writer
// cannot store: a target kept as an environment-variable text, and a target
// longer than MAX_PATH.
void Put32(std::string& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::string ShortcutHeader(uint32_t flags) {
  std::string b;
  Put32(b, 0x4C);
  const unsigned char clsid[16] = {0x01, 0x14, 0x02, 0x00, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  b.append(reinterpret_cast<const char*>(clsid), 16);
  Put32(b, flags);
  b.append(76 - b.size(), '\0');
  b[60] = 1;  // show normally
  return b;
}

constexpr uint32_t kHasLinkInfo = 0x2, kIsUnicode = 0x80, kHasExpString = 0x200;

// The target only in the environment-variable block, as the shell stores "%VAR%\..." targets.
std::string ShortcutWithVariableTarget(const std::wstring& target) {
  std::string b = ShortcutHeader(kIsUnicode | kHasExpString);
  Put32(b, 0x314);
  Put32(b, 0xA0000001);
  std::string ansi(260, '\0'), wide(520, '\0');
  for (size_t i = 0; i < target.size() && i < 259; ++i) {
    ansi[i] = static_cast<char>(target[i]);
    wide[2 * i] = static_cast<char>(target[i] & 0xFF);
    wide[2 * i + 1] = static_cast<char>(target[i] >> 8);
  }
  b += ansi + wide;
  Put32(b, 0);
  return b;
}

// The target as the local base path of the link information (ASCII here).
std::string ShortcutWithLocalPath(const std::string& path) {
  std::string b = ShortcutHeader(kHasLinkInfo | kIsUnicode);
  std::string volume;
  Put32(volume, 0x11);  // size
  Put32(volume, 3);     // fixed drive
  Put32(volume, 0x1234);
  Put32(volume, 0x10);  // label offset
  volume.push_back('\0');
  const uint32_t header = 0x1C;
  const uint32_t localPath = header + static_cast<uint32_t>(volume.size());
  const uint32_t suffix = localPath + static_cast<uint32_t>(path.size()) + 1;
  std::string info;
  Put32(info, suffix + 1);
  Put32(info, header);
  Put32(info, 1);  // volume and local base path
  Put32(info, header);
  Put32(info, localPath);
  Put32(info, 0);
  Put32(info, suffix);
  info += volume + path + std::string(1, '\0') + std::string(1, '\0');
  b += info;
  Put32(b, 0);
  return b;
}

struct MenuRecord {
  int shown = 0;
  HWND owner = nullptr;
  POINT at{};
  std::vector<std::wstring> items;
  std::vector<UINT> ids;
};
MenuRecord g_menu;

POINT g_pointer{};
POINT TestPointer() { return g_pointer; }

void RecordMenu(HWND owner, HMENU menu, POINT at) {
  ++g_menu.shown;
  g_menu.owner = owner;
  g_menu.at = at;
  g_menu.items.clear();
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    wchar_t buf[128] = {};
    GetMenuStringW(menu, static_cast<UINT>(i), buf, 128, MF_BYPOSITION);
    g_menu.items.push_back(buf);
    g_menu.ids.push_back(GetMenuItemID(menu, i));
  }
}

// Where the pointer is when the drop arrives.
enum class At { SourceEdit, TargetEdit, SourceButton, TargetButton, GroupBox, Form, Label };

const char* NameOf(At a) {
  const char* names[] = {"source edit", "target edit", "source button", "target button", "group box", "form", "label"};
  return names[static_cast<int>(a)];
}

// The test's documents and shortcuts, all under one temporary folder.
class DropTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    g_menu = MenuRecord{};
    SetPopupFunction(RecordMenu);
    SetPointerFunction(TestPointer);
    SendMessageW(window, WM_ACTIVATE, WA_ACTIVE, 0);  // stay-on-top, so the bracket shows
    CreateDirectoryW((t / L"dir").c_str(), nullptr);
    WriteZip(t / L"doc.docx", {{"word/media/image1.png", "png"}});
    WriteZip(t / L"UP.DOCX", {{"word/media/image1.png", "png"}});
    WriteBytes(t / L"fake.docx", "not a zip archive");
    WriteBytes(t / L"notes.txt", "text");
    WriteShortcut(t / L"dir.lnk", t / L"dir");
    WriteShortcut(t / L"doc.lnk", t / L"doc.docx");
    WriteShortcut(t / L"fake.lnk", t / L"fake.docx");
    WriteShortcut(t / L"notes.lnk", t / L"notes.txt");
    WriteShortcut(t / L"UPPER.LNK", t / L"dir");
    WriteShortcut(t / L"missing.lnk", t / L"gone.docx");
    WriteShortcut(t / L"inner.lnk", t / L"doc.lnk");
    // Expanded, this would name doc.docx; the stored text must be taken as it is.
    std::wstring name = t.Path().substr(t.Path().rfind(L'\\') + 1);
    WriteBytes(t / L"env.lnk", ShortcutWithVariableTarget(L"%TEMP%\\" + name + L"\\doc.docx"));
  }
  void TearDown() override {
    SetPopupFunction(nullptr);
    SetPointerFunction(nullptr);
    MainWindowTest::TearDown();
  }

  POINT PointOf(At at) {
    auto centre = [&](int id) {
      RECT r = Window(C(id)).ScreenRect();
      return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    auto onForm = [&](int x, int y) {  // design pixels in the client area
      UINT dpi = DpiOf(window);
      POINT p{DpiScale(x, dpi), DpiScale(y, dpi)};
      ClientToScreen(window, &p);
      return p;
    };
    switch (at) {
      case At::SourceEdit: return centre(edt_SourceFile);
      case At::TargetEdit: return centre(edt_FolderPathImgExtract);
      case At::SourceButton: return centre(btn_SourceFile);
      case At::TargetButton: return centre(btn_FolderPathImgExtract);
      case At::GroupBox: return onForm(66 + 20, 208 + 330);  // inside the frame, below its last row
      case At::Form: return onForm(30, 400);
      case At::Label: return centre(lbl_SourceFile);
    }
    return {};
  }

  void Drop(At at, const std::vector<std::wstring>& paths) {
    POINT p = PointOf(at);
    g_pointer = p;
    // The drop must land on this window, on the control the case names.
    HWND under = WindowFromPoint(p);
    ASSERT_TRUE(under == window.Handle() || IsChild(window, under));
    if (at == At::SourceEdit) { ASSERT_EQ(under, C(edt_SourceFile)); }
    if (at == At::TargetEdit && Enabled(edt_FolderPathImgExtract)) { ASSERT_EQ(under, C(edt_FolderPathImgExtract)); }
    if (at == At::SourceButton) { ASSERT_EQ(under, C(btn_SourceFile)); }
    if (at == At::TargetButton) { ASSERT_EQ(under, C(btn_FolderPathImgExtract)); }
    SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(DropBlock(paths)), 0);
  }

  std::wstring Expand(const wchar_t* s) {
    std::wstring r = s;
    for (size_t i = r.find(L"<T>"); i != std::wstring::npos; i = r.find(L"<T>", i + t.Path().size()))
      r.replace(i, 3, t.Path());
    return r;
  }

  void ExpectOneBox(const wchar_t* text) {
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, text);
    EXPECT_EQ(Boxes()[0].caption, kCaption);
    EXPECT_EQ(Boxes()[0].flags, static_cast<UINT>(MB_OK | MB_ICONWARNING));
    EXPECT_EQ(Boxes()[0].owner, window.Handle());
    EXPECT_FALSE(Boxes()[0].ownerOnTop);
    EXPECT_TRUE(IsStayOnTop(window));
  }

  TempFolder t;
};

struct DropCase {
  const char* name;
  std::vector<const wchar_t*> items;  // "<T>" stands for the test's folder
  std::vector<At> places;
  const wchar_t* sourceBefore;
  const wchar_t* source;  // afterwards; null: as before
  const wchar_t* target;  // afterwards; null: as before
  const wchar_t* box;     // null: no box
};

const std::vector<At> kElsewhere = {At::SourceButton, At::TargetButton, At::GroupBox, At::Form, At::Label};
const std::vector<At> kEverywhere = {At::SourceEdit,   At::TargetEdit, At::SourceButton, At::TargetButton,
                                     At::GroupBox,     At::Form,       At::Label};

const DropCase kDropCases[] = {
    // The job takes every document in it, after a question.
    {"folder on the source edit", {L"<T>\\dir"}, {At::SourceEdit}, L"S0", L"<T>\\dir", nullptr, nullptr},
    {"folder elsewhere", {L"<T>\\dir"}, kElsewhere, L"S0", nullptr, L"<T>\\dir", nullptr},
    {"folder on the target edit", {L"<T>\\dir"}, {At::TargetEdit}, L"S0", nullptr, L"<T>\\dir", nullptr},
    {"document on the source edit", {L"<T>\\doc.docx"}, {At::SourceEdit}, L"S0", L"<T>\\doc.docx", nullptr, nullptr},
    {"document on the target edit", {L"<T>\\doc.docx"}, {At::TargetEdit}, L"C:\\a.pptx", nullptr, L"<T>\\", nullptr},
    {"document elsewhere, source names none", {L"<T>\\doc.docx"}, kElsewhere, L"C:\\a.pptx.bak", L"<T>\\doc.docx", nullptr, nullptr},
    {"upper-case document name", {L"<T>\\UP.DOCX"}, {At::SourceEdit, At::Form}, L"", L"<T>\\UP.DOCX", nullptr, nullptr},
    {"not a zip archive on the source edit", {L"<T>\\fake.docx"}, {At::SourceEdit}, L"S0", nullptr, nullptr, M2},
    {"not a zip archive on the form", {L"<T>\\fake.docx"}, {At::Form}, L"S0", nullptr, nullptr, M2},
    {"other file on the source edit", {L"<T>\\notes.txt"}, {At::SourceEdit}, L"S0", nullptr, nullptr, M3},
    {"other file elsewhere", {L"<T>\\notes.txt"}, kElsewhere, L"S0", nullptr, L"<T>\\", nullptr},
    {"other file on the target edit", {L"<T>\\notes.txt"}, {At::TargetEdit}, L"S0", nullptr, L"<T>\\", nullptr},
    {"nothing there", {L"<T>\\gone.docx"}, kEverywhere, L"S0", nullptr, nullptr, nullptr},
    {"relative path", {L"doc.docx"}, {At::SourceEdit, At::Form}, L"S0", nullptr, nullptr, nullptr},
    {"empty drop", {}, kEverywhere, L"S0", nullptr, nullptr, nullptr},
    {"shortcut to a folder", {L"<T>\\dir.lnk"}, {At::TargetEdit, At::Form}, L"S0", nullptr, L"<T>\\dir", nullptr},
    {"shortcut to a folder on the source edit", {L"<T>\\dir.lnk"}, {At::SourceEdit}, L"S0", L"<T>\\dir", nullptr, nullptr},
    {"upper-case shortcut name", {L"<T>\\UPPER.LNK"}, {At::Form}, L"S0", nullptr, L"<T>\\dir", nullptr},
    {"shortcut to a document", {L"<T>\\doc.lnk"}, {At::SourceEdit, At::Form}, L"S0", L"<T>\\doc.docx", nullptr, nullptr},
    {"shortcut to a document on the target edit", {L"<T>\\doc.lnk"}, {At::TargetEdit}, L"S0", nullptr, L"<T>\\", nullptr},
    {"shortcut to a false document", {L"<T>\\fake.lnk"}, {At::SourceEdit}, L"S0", nullptr, nullptr, M2},
    {"shortcut to another file", {L"<T>\\notes.lnk"}, {At::SourceEdit}, L"S0", nullptr, nullptr, M3},
    {"shortcut to a missing file", {L"<T>\\missing.lnk"}, kEverywhere, L"S0", nullptr, nullptr, nullptr},
    {"shortcut holding a variable", {L"<T>\\env.lnk"}, kEverywhere, L"S0", nullptr, nullptr, nullptr},
    // Followed once: the inner shortcut is the item, a file of another kind.
    {"shortcut to a shortcut", {L"<T>\\inner.lnk"}, {At::SourceEdit}, L"S0", nullptr, nullptr, M3},
    {"shortcut to a shortcut elsewhere", {L"<T>\\inner.lnk"}, {At::Form}, L"S0", nullptr, L"<T>\\", nullptr},
    // One document among the items: the first item decides, as for a single drop.
    {"several items: a folder first", {L"<T>\\dir", L"<T>\\doc.docx", L"<T>\\notes.txt"}, {At::SourceEdit}, L"S0", L"<T>\\dir", nullptr, nullptr},
    // Several documents: every one of them, quoted, in the order dropped;
    // other items are left out and nothing is checked before the job.
    {"several documents on the source edit", {L"<T>\\notes.txt", L"<T>\\doc.docx", L"<T>\\dir", L"<T>\\fake.docx"},
     {At::SourceEdit}, L"S0", L"\"<T>\\doc.docx\" \"<T>\\fake.docx\"", nullptr, nullptr},
    {"several documents elsewhere, source names none", {L"<T>\\doc.docx", L"<T>\\notes.txt", L"<T>\\fake.lnk"},
     kElsewhere, L"S0", L"\"<T>\\doc.docx\" \"<T>\\fake.docx\"", nullptr, nullptr},
    {"several documents on the target edit", {L"<T>\\doc.docx", L"<T>\\fake.docx"}, {At::TargetEdit}, L"S0", nullptr, L"<T>\\", nullptr},
    {"several documents, a folder first, elsewhere", {L"<T>\\dir", L"<T>\\doc.docx", L"<T>\\fake.docx"}, kElsewhere, L"S0", nullptr, L"<T>\\dir", nullptr},
    {"several items: a document first", {L"<T>\\doc.docx", L"<T>\\notes.txt", L"<T>\\dir"}, {At::SourceEdit}, L"S0", L"<T>\\doc.docx", nullptr, nullptr},
    {"several items: a missing one first", {L"<T>\\gone.docx", L"<T>\\dir"}, {At::Form}, L"S0", nullptr, nullptr, nullptr},
};

TEST_F(DropTest, FirstItemAndPlaceDecideWhichFieldItFills) {
  for (const DropCase& c : kDropCases) {
    for (At at : c.places) {
      SCOPED_TRACE(std::string(c.name) + " / " + NameOf(at));
      Recorder::Get().boxes.clear();
      SetText(edt_SourceFile, c.sourceBefore);
      SetText(edt_FolderPathImgExtract, L"T0");
      std::vector<std::wstring> paths;
      for (const wchar_t* item : c.items) paths.push_back(Expand(item));
      Drop(at, paths);
      EXPECT_EQ(Text(C(edt_SourceFile)), c.source ? Expand(c.source) : c.sourceBefore);
      EXPECT_EQ(Text(C(edt_FolderPathImgExtract)), c.target ? Expand(c.target) : L"T0");
      if (c.box) {
        ExpectOneBox(c.box);
      } else {
        EXPECT_TRUE(Boxes().empty());
      }
      EXPECT_EQ(g_menu.shown, 0);
      EXPECT_EQ(window.DroppedPath(), L"");
    }
  }
}

// A disabled edit takes no drop of its own: the drop counts as one on the form.
TEST_F(DropTest, DropOnTheDisabledTargetEditActsAsOnTheForm) {
  Click(chk_FolderSavedSameAsSourceFileName);
  ASSERT_FALSE(Enabled(edt_FolderPathImgExtract));
  struct Case {
    const wchar_t* item;
    const wchar_t* source;
    const wchar_t* target;
  };
  const Case cases[] = {
      {L"<T>\\dir", L"S0", L"<T>\\dir"},
      {L"<T>\\notes.txt", L"S0", L"<T>\\"},
      {L"<T>\\doc.docx", L"<T>\\doc.docx", L"T0"},  // on the target edit it would set the target
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Expand(c.item).c_str());
    SetText(edt_SourceFile, L"S0");
    SetText(edt_FolderPathImgExtract, L"T0");
    Drop(At::TargetEdit, {Expand(c.item)});
    EXPECT_EQ(Text(C(edt_SourceFile)), Expand(c.source));
    EXPECT_EQ(Text(C(edt_FolderPathImgExtract)), Expand(c.target));
    EXPECT_FALSE(Enabled(edt_FolderPathImgExtract));
  }
  EXPECT_TRUE(Boxes().empty());
}

// A document dropped off the path fields while the source already names one:
// the user chooses what it is for.
TEST_F(DropTest, AmbiguousDocumentDropOpensTheMenuAndItsItemsUseTheDroppedPath) {
  const std::wstring source = L" \tC:\\old\\表.XLSX\r\n";
  SetText(edt_SourceFile, source);
  SetText(edt_FolderPathImgExtract, L"T0");
  Drop(At::GroupBox, {t / L"doc.docx"});
  ASSERT_EQ(g_menu.shown, 1);
  EXPECT_EQ(g_menu.owner, window.Handle());
  POINT p = PointOf(At::GroupBox);
  EXPECT_EQ(g_menu.at.x, p.x);
  EXPECT_EQ(g_menu.at.y, p.y);
  EXPECT_EQ(g_menu.items, (std::vector<std::wstring>{L"作为待处理的Office文件", L"作为图片保存路径"}));
  EXPECT_EQ(g_menu.ids, (std::vector<UINT>{mni_AsOfficeFileToExtract, mni_AsFolderSaveImgs}));
  // Nothing is checked or changed before the user chooses.
  EXPECT_EQ(Text(C(edt_SourceFile)), source);
  EXPECT_EQ(Text(C(edt_FolderPathImgExtract)), L"T0");
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(window.DroppedPath(), t / L"doc.docx");

  SendMessageW(window, WM_COMMAND, mni_AsFolderSaveImgs, 0);
  EXPECT_EQ(Text(C(edt_FolderPathImgExtract)), t.Path() + L"\\");
  EXPECT_EQ(Text(C(edt_SourceFile)), source);
  EXPECT_EQ(window.DroppedPath(), t / L"doc.docx");
  SendMessageW(window, WM_COMMAND, mni_AsOfficeFileToExtract, 0);
  EXPECT_EQ(Text(C(edt_SourceFile)), t / L"doc.docx");
  EXPECT_TRUE(Boxes().empty());

  // A shortcut's target is what the menu works on.
  SetText(edt_SourceFile, L"C:\\a.pptx");
  Drop(At::Form, {t / L"fake.lnk"});
  ASSERT_EQ(g_menu.shown, 2);
  EXPECT_EQ(window.DroppedPath(), t / L"fake.docx");
  SendMessageW(window, WM_COMMAND, mni_AsOfficeFileToExtract, 0);
  ExpectOneBox(M2);
  EXPECT_EQ(Text(C(edt_SourceFile)), L"C:\\a.pptx");

  // Several documents: the menu's first item takes them all.
  SetText(edt_SourceFile, L"C:\\a.pptx");
  Drop(At::Form, {t / L"doc.docx", t / L"fake.docx"});
  ASSERT_EQ(g_menu.shown, 3);
  EXPECT_EQ(Text(C(edt_SourceFile)), L"C:\\a.pptx");
  SendMessageW(window, WM_COMMAND, mni_AsOfficeFileToExtract, 0);
  EXPECT_EQ(Text(C(edt_SourceFile)), L"\"" + (t / L"doc.docx") + L"\" \"" + (t / L"fake.docx") + L"\"");
  // A quoted list names documents as well as one path does.
  Drop(At::Form, {t / L"doc.docx", t / L"fake.docx"});
  ASSERT_EQ(g_menu.shown, 4);
  SendMessageW(window, WM_COMMAND, mni_AsFolderSaveImgs, 0);
  EXPECT_EQ(Text(C(edt_FolderPathImgExtract)), t.Path() + L"\\");

  // The next drop that opens no menu forgets the path.
  Drop(At::TargetEdit, {t / L"dir"});
  EXPECT_EQ(window.DroppedPath(), L"");
}

TEST_F(DropTest, DocumentHeldOpenByAnotherProgramIsRefused) {
  HANDLE held = CreateFileW((t / L"doc.docx").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  SetText(edt_SourceFile, L"S0");
  Drop(At::SourceEdit, {t / L"doc.docx"});
  CloseHandle(held);
  ExpectOneBox(M2);
  EXPECT_EQ(Text(C(edt_SourceFile)), L"S0");
  // Closed again, the same drop is taken.
  Recorder::Get().boxes.clear();
  Drop(At::SourceEdit, {t / L"doc.docx"});
  EXPECT_EQ(Text(C(edt_SourceFile)), t / L"doc.docx");
  EXPECT_TRUE(Boxes().empty());
}

// Paths past MAX_PATH arrive whole and are looked at whole, never cut into
// a shorter path that might name something else.
TEST_F(DropTest, LongPathsAreNeitherCutNorRefused) {
  std::wstring deep = L"\\\\?\\" + t.Path();
  std::vector<std::wstring> made;
  for (wchar_t c : {L'a', L'b', L'c'}) {
    deep += L"\\" + std::wstring(90, c);
    ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
    made.push_back(deep);
  }
  const std::wstring doc = deep.substr(4) + L"\\long.docx";
  ASSERT_GT(doc.size(), static_cast<size_t>(MAX_PATH));
  WriteZip(L"\\\\?\\" + doc, {{"word/media/image1.png", "png"}});
  // A shortcut beside it names the same document by its long path.
  WriteBytes(t / L"long.lnk", ShortcutWithLocalPath(std::string(doc.begin(), doc.end())));

  SetText(edt_SourceFile, L"S0");
  Drop(At::SourceEdit, {doc});
  EXPECT_EQ(Text(C(edt_SourceFile)), doc);
  Drop(At::TargetEdit, {doc});
  EXPECT_EQ(Text(C(edt_FolderPathImgExtract)), deep.substr(4) + L"\\");
  SetText(edt_SourceFile, L"S0");
  Drop(At::SourceEdit, {t / L"long.lnk"});
  EXPECT_EQ(Text(C(edt_SourceFile)), doc);
  EXPECT_EQ(GetShortcutTarget(t / L"long.lnk"), doc);
  EXPECT_TRUE(Boxes().empty());

  DeleteFileW((L"\\\\?\\" + doc).c_str());
  for (auto it = made.rbegin(); it != made.rend(); ++it) RemoveDirectoryW(it->c_str());
}

// Wine serves "\\\\server\\share" from dosdevices\\unc\\server\\share in its prefix,
// which gives a network path to test with and no network.
class WineShare {
 public:
  WineShare() {
    wchar_t prefix[1024] = {};
    if (!GetEnvironmentVariableW(L"WINEPREFIX", prefix, 1024) || prefix[0] != L'/') return;
    std::wstring unc = L"Z:" + std::wstring(prefix) + L"/dosdevices/unc";
    for (wchar_t& c : unc)
      if (c == L'/') c = L'\\';
    CreateDirectoryW(unc.c_str(), nullptr);
    host_ = unc + L"\\pelmora-host";
    CreateDirectoryW(host_.c_str(), nullptr);
    share_ = L"share-" + std::to_wstring(GetCurrentProcessId());
    local_ = host_ + L"\\" + share_;
    if (!CreateDirectoryW(local_.c_str(), nullptr)) local_.clear();
  }
  ~WineShare() {
    if (local_.empty()) return;
    for (const wchar_t* f : {L"doc.docx", L"notes.txt"}) DeleteFileW((local_ + L"\\" + f).c_str());
    RemoveDirectoryW((local_ + L"\\dir").c_str());
    RemoveDirectoryW(local_.c_str());
    RemoveDirectoryW(host_.c_str());  // only when no other run uses it
  }
  bool Ready() const { return !local_.empty(); }
  std::wstring Local(const std::wstring& name) const { return local_ + L"\\" + name; }
  std::wstring Unc(const std::wstring& name) const { return L"\\\\pelmora-host\\" + share_ + L"\\" + name; }

 private:
  std::wstring host_, share_, local_;
};

TEST_F(DropTest, NetworkPathsAreFilesAndFolders) {
  WineShare share;
  if (!share.Ready()) GTEST_SKIP() << "needs a Wine prefix to serve a network share";
  ASSERT_TRUE(CreateDirectoryW(share.Local(L"dir").c_str(), nullptr));
  WriteZip(share.Local(L"doc.docx"), {{"word/media/image1.png", "png"}});
  WriteBytes(share.Local(L"notes.txt"), "text");
  ASSERT_TRUE(FolderThere(share.Unc(L"dir")));  // the share answers at all

  struct Case {
    std::wstring item;
    At at;
    std::wstring source, target;
  };
  const Case cases[] = {
      {share.Unc(L"dir"), At::TargetEdit, L"S0", share.Unc(L"dir")},
      {share.Unc(L"doc.docx"), At::SourceEdit, share.Unc(L"doc.docx"), L"T0"},
      {share.Unc(L"doc.docx"), At::Form, share.Unc(L"doc.docx"), L"T0"},
      {share.Unc(L"notes.txt"), At::Form, L"S0", share.Unc(L"")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item.begin(), c.item.end()) + " / " + NameOf(c.at));
    SetText(edt_SourceFile, L"S0");
    SetText(edt_FolderPathImgExtract, L"T0");
    Drop(c.at, {c.item});
    EXPECT_EQ(Text(C(edt_SourceFile)), c.source);
    EXPECT_EQ(Text(C(edt_FolderPathImgExtract)), c.target);
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(DropTest, ShortcutTargetIsTheStoredTextUnresolved) {
  std::wstring name = t.Path().substr(t.Path().rfind(L'\\') + 1);
  struct Case {
    std::wstring shortcut;
    std::wstring target;
  };
  const Case cases[] = {
      {t / L"dir.lnk", t / L"dir"},
      {t / L"missing.lnk", t / L"gone.docx"},
      {t / L"inner.lnk", t / L"doc.lnk"},
      {t / L"notes.txt", L""},   // not a shortcut
      {t / L"gone.lnk", L""},    // not there
  };
  for (const Case& c : cases) EXPECT_EQ(GetShortcutTarget(c.shortcut), c.target) << c.shortcut;
  // Windows hands back the variable text as stored; Wine's reader gives
  // nothing for a target kept only that way. Neither may expand it.
  std::wstring variable = GetShortcutTarget(t / L"env.lnk");
  EXPECT_TRUE(variable.empty() || variable == L"%TEMP%\\" + name + L"\\doc.docx") << variable;
}

TEST(DroppedItem, LongFormOfAPath) {
  struct Case {
    const wchar_t* path;
    const wchar_t* longForm;
  };
  const Case cases[] = {
      {L"C:\\a\\b.docx", L"\\\\?\\C:\\a\\b.docx"},
      {L"d:/a/b", L"\\\\?\\d:\\a\\b"},
      {L"\\\\server\\share\\a.docx", L"\\\\?\\UNC\\server\\share\\a.docx"},
      {L"\\\\?\\C:\\a", L"\\\\?\\C:\\a"},
      {L"\\\\?\\UNC\\s\\x", L"\\\\?\\UNC\\s\\x"},
      {L"\\\\.\\C:\\a", L"\\\\?\\C:\\a"},
      {L"%TEMP%\\a.docx", L""},
      {L"a.docx", L""},
      {L"C:a.docx", L""},
      {L"\\a.docx", L""},
      {L"", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(LongFormPath(c.path), c.longForm) << c.path;
}

TEST(DroppedItem, FolderPartOfAPath) {
  struct Case {
    const wchar_t* path;
    const wchar_t* folder;
  };
  const Case cases[] = {
      {L"C:\\a\\b.docx", L"C:\\a\\"},
      {L"C:\\b.docx", L"C:\\"},
      {L"C:b.docx", L"C:"},
      {L"\\\\server\\share\\b.txt", L"\\\\server\\share\\"},
      {L"C:/a/b.txt", L"C:/a/"},
      {L"b.txt", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(FolderPartOf(c.path), c.folder) << c.path;
}

}  // namespace
}  // namespace pelmora::test
