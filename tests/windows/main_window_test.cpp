// The main window as the user first sees it, and the handlers that couple
// its controls to each other.
#include "window_fixture.h"

#include <commctrl.h>

#include <algorithm>

#include "dpi.h"
#include "main_window_table.h"

namespace pelmora::test {
namespace {

std::wstring ClassOf(HWND h) {
  wchar_t buf[64];
  GetClassNameW(h, buf, 64);
  return buf;
}

struct StartRow {
  int id;
  const wchar_t* cls;
  const wchar_t* text;
  bool enabled;
  int checked;  // -1: not a check box
  const wchar_t* hint;  // null: no hint
};

const wchar_t kTargetHint[] =
    L"加按 Ctrl 时，将获取到当前已经打开的文件夹路径\r\n支持以下文件夹管理器：\r\n\u3000\u3000资源管理器 Explorer\r\n"
    L"\u3000\u3000TotalCommander / DirectoryOpus\r\n\u3000\u3000XYplorer / Xplorer2 / FreeCommander";
const wchar_t kRangeHint[] =
    L"1-5      表示 1 到 5 之间（含起止点）\r10-      表示 ≤10\r20+      表示 ≥20\r\r支持小数\r多个范围之间用逗号分隔\r满足其中一个条件即可";

const StartRow kStart[] = {
    {lbl_SourceFile, L"Static", L"待处理的Office文件", true, -1, nullptr},
    {edt_SourceFile, L"Edit", L"", true, -1, L""},
    {btn_SourceFile, L"Button", L"...", true, -1, L"加按 Ctrl 时，将获取到当前打开的 Office 文件路径"},
    {lbl_FolderPathImgSaved, L"Static", L"把图片提取到", true, -1, nullptr},
    {edt_FolderPathImgExtract, L"Edit", L"", true, -1, L""},
    {btn_FolderPathImgExtract, L"Button", L"...", true, -1, kTargetHint},
    {chk_FolderSavedSameAsSourceFileName, L"Button", L"提取到与Office文件同名的文件夹下", true, 0, nullptr},
    {chk_CheckFreeSpaceBeforeImgExtract, L"Button", L"提取前检测剩余空间", true, 1, nullptr},
    {grp_ExtractFilter, L"Button", L"提取以下图片", true, -1, nullptr},
    {lbl_ImgTypes, L"Static", L"图片类型：", true, -1, nullptr},
    {chk_jpg, L"Button", L"jpeg", false, 0, L"包含 *.jpg、*.jpeg、*.jpe 和 *.jfif 四种类型"},
    {chk_png, L"Button", L"png", false, 0, nullptr},
    {chk_tif, L"Button", L"tiff", false, 0, L"含 *.tif 和 *.tiff 两种类型"},
    {chk_bmp, L"Button", L"bmp", false, 0, nullptr},
    {chk_gif, L"Button", L"gif", false, 0, nullptr},
    {chk_ico, L"Button", L"Ico", false, 0, nullptr},
    {chk_wmf, L"Button", L"wmf", false, 0, L"Windows 图元文件"},
    {chk_emf, L"Button", L"emf", false, 0, L"Windows 增强型图元文件"},
    {chk_wmz, L"Button", L"wmz", false, 0, L"Windows 图元文件的压缩格式"},
    {chk_emz, L"Button", L"emz", false, 0, L"Windows 增强型图元文件的压缩格式"},
    {chk_svg, L"Button", L"svg", false, 0, L"可缩放的向量图形"},
    {chk_heif, L"Button", L"heif", false, 0, L"高效率图像文件格式"},
    {chk_WebP, L"Button", L"webp", false, 0, nullptr},
    {chk_AllImageFormat, L"Button", L"所有图片类型（含音频视频）", true, 1, nullptr},
    {lbl_ImgFileSize, L"Static", L"图片大小:", true, -1, nullptr},
    {edt_FileSizeRange1, L"Edit", L"", true, -1, kRangeHint},
    {lbl_OrImgFileSize, L"Static", L"或", true, -1, nullptr},
    {edt_FileSizeRange2, L"Edit", L"", true, -1, kRangeHint},
    {btn_ExtractImages, L"Button", L"导出图片", true, -1, L"注意：同名文件将被覆盖！！！"},
    {chk_AllwaysOnTop, L"Button", L"窗口置顶", true, 1, nullptr},
    {lbl_About, L"Static", L"关于", true, -1, nullptr},
};

TEST_F(MainWindowTest, EveryControlStartsAsDesigned) {
  EXPECT_EQ(Text(window), L"Pelmora 1.0");
  for (const StartRow& row : kStart) {
    SCOPED_TRACE(window.Controls().Row(row.id)->name);
    HWND h = C(row.id);
    ASSERT_TRUE(IsWindow(h));
    EXPECT_TRUE(IsWindowVisible(h));
    EXPECT_EQ(ClassOf(h), row.cls);
    EXPECT_EQ(Text(h), row.text);
    EXPECT_EQ(Enabled(row.id), row.enabled);
    if (row.checked >= 0) { EXPECT_EQ(Checked(row.id), row.checked == 1); }
    EXPECT_EQ(window.Hints().Hint(h), row.hint ? row.hint : L"");
  }
}

TEST_F(MainWindowTest, PathAndRangeFieldsShowTheirCueTexts) {
  const std::pair<int, const wchar_t*> cues[] = {{edt_SourceFile, L"可把文件拖拽到这里"},
                                                 {edt_FolderPathImgExtract, L"可把文件夹拖拽到这里"},
                                                 {edt_FileSizeRange1, L"1-5, 10-, 20+"},
                                                 {edt_FileSizeRange2, L"1-5, 10-, 20+"}};
  for (const auto& c : cues) {
    wchar_t buf[128] = {};
    // Only answered with the version 6 common controls in force.
    ASSERT_TRUE(SendMessageW(C(c.first), EM_GETCUEBANNER, reinterpret_cast<WPARAM>(buf), 128));
    EXPECT_STREQ(buf, c.second);
  }
}

TEST_F(MainWindowTest, UnitListsOfferFourUnitsStartAtMbAndTakeNoFreeText) {
  for (int id : {cbb_FilesSizeUnit1, cbb_FilesSizeUnit2}) {
    HWND h = C(id);
    EXPECT_EQ((GetWindowLongPtrW(h, GWL_STYLE) & 3), CBS_DROPDOWNLIST);
    ASSERT_EQ(SendMessageW(h, CB_GETCOUNT, 0, 0), 4);
    const wchar_t* units[] = {L"Byte", L"KB", L"MB", L"GB"};
    for (int i = 0; i < 4; ++i) {
      wchar_t buf[16];
      SendMessageW(h, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buf));
      EXPECT_STREQ(buf, units[i]);
    }
    EXPECT_EQ(SendMessageW(h, CB_GETCURSEL, 0, 0), 2);
  }
}

TEST_F(MainWindowTest, TabWalksTheEnabledControlsInDesignedOrder) {
  const int order[] = {edt_SourceFile, btn_SourceFile, edt_FolderPathImgExtract, btn_FolderPathImgExtract,
                       chk_FolderSavedSameAsSourceFileName, chk_CheckFreeSpaceBeforeImgExtract, chk_AllImageFormat,
                       edt_FileSizeRange1, cbb_FilesSizeUnit1, edt_FileSizeRange2, cbb_FilesSizeUnit2,
                       btn_ExtractImages, chk_AllwaysOnTop};
  HWND h = C(order[0]);
  for (size_t i = 1; i < sizeof order / sizeof order[0]; ++i) {
    h = GetNextDlgTabItem(window, h, FALSE);
    EXPECT_EQ(h, C(order[i])) << "step " << i;
  }
  EXPECT_EQ(GetNextDlgTabItem(window, h, FALSE), C(order[0]));
}

RECT ClientPlace(HWND parent, HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

struct PlaceRow {
  int id;
  int x, y, w, h;  // 192 dpi, form client coordinates
  bool growsRight, movesRight, movesDown;
};

// Group box children: their place plus the group's (66, 208).
const PlaceRow kPlaces[] = {
    {edt_SourceFile, 290, 29, 795, 40, true, false, false},
    {btn_SourceFile, 1088, 29, 65, 40, false, true, false},
    {chk_FolderSavedSameAsSourceFileName, 290, 133, 447, 34, false, false, false},
    {grp_ExtractFilter, 66, 208, 1089, 353, true, false, false},
    {chk_heif, 66 + 878, 208 + 114, 110, 34, false, false, false},
    {edt_FileSizeRange2, 66 + 184, 208 + 271, 776, 40, true, false, false},
    {cbb_FilesSizeUnit1, 66 + 963, 208 + 219, 100, -1, false, true, false},
    {btn_ExtractImages, 552, 605, 150, 50, false, true, true},
    {chk_AllwaysOnTop, 28, 640, 149, 34, false, false, true},
    {lbl_About, 1149, 642, 46, 30, false, true, true},
};

TEST_F(MainWindowTest, ControlsSitAtTheirScaledPlacesAndFollowTheirAnchors) {
  UINT dpi = DpiOf(window);
  RECT client;
  GetClientRect(window, &client);
  EXPECT_NEAR(client.right, DpiScale(1222, dpi), 1);
  EXPECT_NEAR(client.bottom, DpiScale(695, dpi), 1);
  auto check = [&](int dx, int dy) {
    for (const PlaceRow& p : kPlaces) {
      SCOPED_TRACE(window.Controls().Row(p.id)->name);
      RECT r = ClientPlace(window, C(p.id));
      int x = DpiScale(p.x, dpi) + (p.movesRight ? dx : 0);
      int y = DpiScale(p.y, dpi) + (p.movesDown ? dy : 0);
      EXPECT_NEAR(r.left, x, 1);
      EXPECT_NEAR(r.top, y, 1);
      EXPECT_NEAR(r.right - r.left, DpiScale(p.x + p.w, dpi) - DpiScale(p.x, dpi) + (p.growsRight ? dx : 0), 1);
      if (p.h > 0) { EXPECT_NEAR(r.bottom - r.top, DpiScale(p.y + p.h, dpi) - DpiScale(p.y, dpi), 1); }
    }
  };
  check(0, 0);
  RECT outer;
  GetWindowRect(window, &outer);
  SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left + 100, outer.bottom - outer.top + 60,
               SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  check(100, 60);
}

TEST_F(MainWindowTest, AllTypesBoxEnablesTheTypeBoxesAndKeepsTheirTicks) {
  Click(chk_AllImageFormat);
  EXPECT_FALSE(Checked(chk_AllImageFormat));
  for (int id = kTypeBoxFirst; id <= kTypeBoxLast; ++id) {
    EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_FALSE(Checked(id)) << id;
  }
  Click(chk_png);
  Click(chk_svg);
  Click(chk_AllImageFormat);
  for (int id = kTypeBoxFirst; id <= kTypeBoxLast; ++id) {
    EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_EQ(Checked(id), id == chk_png || id == chk_svg) << id;
  }
  // The rest of the group is not touched.
  EXPECT_TRUE(Enabled(edt_FileSizeRange1));
  EXPECT_TRUE(Enabled(cbb_FilesSizeUnit2));
}

TEST_F(MainWindowTest, SameNameBoxGreysTheTargetFieldAndItsButtonButKeepsTheText) {
  SetText(edt_FolderPathImgExtract, L"C:\\pics");
  Click(chk_FolderSavedSameAsSourceFileName);
  EXPECT_FALSE(Enabled(edt_FolderPathImgExtract));
  EXPECT_FALSE(Enabled(btn_FolderPathImgExtract));
  EXPECT_EQ(Text(C(edt_FolderPathImgExtract)), L"C:\\pics");
  Click(chk_FolderSavedSameAsSourceFileName);
  EXPECT_TRUE(Enabled(edt_FolderPathImgExtract));
  EXPECT_TRUE(Enabled(btn_FolderPathImgExtract));
  EXPECT_EQ(Text(C(edt_FolderPathImgExtract)), L"C:\\pics");
}

TEST_F(MainWindowTest, StayOnTopFollowsItsSwitch) {
  SendMessageW(window, WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_TRUE(IsStayOnTop(window));
  Click(chk_AllwaysOnTop);
  EXPECT_FALSE(IsStayOnTop(window));
  // Activation does not make it stay-on-top while the switch is off.
  SendMessageW(window, WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_FALSE(IsStayOnTop(window));
  Click(chk_AllwaysOnTop);
  EXPECT_TRUE(IsStayOnTop(window));
}

TEST_F(MainWindowTest, ActivationPutsTheFocusOnTheSourceButton) {
  SetFocus(C(edt_FileSizeRange1));
  SendMessageW(window, WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(GetFocus(), C(btn_SourceFile));
}

TEST_F(MainWindowTest, BoxesAppearWhileTheWindowIsNormal) {
  struct Case {
    bool switchOn;
    bool onTopAfter;
  };
  for (Case c : {Case{true, true}, Case{false, false}}) {
    Recorder::Get().boxes.clear();
    if (Checked(chk_AllwaysOnTop) != c.switchOn) Click(chk_AllwaysOnTop);
    EXPECT_EQ(window.Box(L"正文\r第二行", L"标题", MB_OK | MB_ICONWARNING), IDOK);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_FALSE(Boxes()[0].ownerOnTop);
    EXPECT_EQ(Boxes()[0].owner, window.Handle());
    EXPECT_EQ(Boxes()[0].text, L"正文\r第二行");
    EXPECT_EQ(Boxes()[0].caption, L"标题");
    EXPECT_EQ(Boxes()[0].flags, static_cast<UINT>(MB_OK | MB_ICONWARNING));
    EXPECT_EQ(IsStayOnTop(window), c.onTopAfter);
  }
}

}  // namespace
}  // namespace pelmora::test

namespace pelmora::test {
namespace {

LOGFONTW FontOf(HWND h) {
  LOGFONTW lf{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0)), sizeof lf, &lf);
  return lf;
}

TEST_F(MainWindowTest, HintsReachTheTooltipWithTheirLinesAndStayTenSeconds) {
  HWND tip = window.Hints().Handle();
  ASSERT_TRUE(IsWindow(tip));
  EXPECT_EQ(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 10000);
  struct Row {
    int id;
    const wchar_t* shown;
  };
  const Row rows[] = {
      {btn_ExtractImages, L"注意：同名文件将被覆盖！！！"},
      // The bare "\r" of the range help becomes a line break the tooltip knows.
      {edt_FileSizeRange1,
       L"1-5      表示 1 到 5 之间（含起止点）\r\n10-      表示 ≤10\r\n20+      表示 ≥20\r\n\r\n支持小数\r\n多个范围之间用逗号分隔\r\n满足其中一个条件即可"},
  };
  for (const Row& r : rows) {
    wchar_t buf[1024] = {};
    TOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = window;
    ti.uId = reinterpret_cast<UINT_PTR>(C(r.id));
    ti.lpszText = buf;
    SendMessageW(tip, TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&ti));
    EXPECT_STREQ(buf, r.shown);
  }
}

// Disabled controls get no mouse messages: the form gets the pointer's moves
// over them and passes them on as the control's own, and the tooltip learns
// that the disabled control lies under the pointer, so each box shows its
// own hint (under Wine the form's copy of such a move carries coordinates
// off by the caption, which picked the hint of the box below). The hint
// window must then hold its text: its background and the text drawn on it.
TEST_F(MainWindowTest, DisabledTypeBoxesShowTheirOwnHintsPainted) {
  HWND tip = window.Hints().Handle();
  const struct {
    int id;
    const wchar_t* hint;
  } boxes[] = {{chk_tif, L"含 *.tif 和 *.tiff 两种类型"}, {chk_wmz, L"Windows 图元文件的压缩格式"}, {chk_heif, L"高效率图像文件格式"}};
  for (const auto& box : boxes) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(box.hint)));
    ASSERT_FALSE(Enabled(box.id));
    RECT r;
    GetWindowRect(C(box.id), &r);
    POINT center{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(tip, TTM_WINDOWFROMPOINT, 0, reinterpret_cast<LPARAM>(&center))),
              C(box.id));
    SendMessageW(tip, TTM_POP, 0, 0);
    // Under Wine the pointer reaches its new place through the X server, and
    // the form reads the place from the system: wait until it is there.
    SetCursorPos(center.x, center.y);
    POINT at{};
    for (int i = 0; i < 250 && (at.x != center.x || at.y != center.y); ++i) {
      if (i % 25 == 24) SetCursorPos(center.x, center.y);
      Pump();
      Sleep(20);
      GetCursorPos(&at);
    }
    ASSERT_EQ(at.x, center.x) << "the pointer never got there";
    ASSERT_EQ(at.y, center.y);
    POINT client = center;
    ScreenToClient(window, &client);
    const DWORD start = GetTickCount();
    for (DWORD moved = 0; !IsWindowVisible(tip) && GetTickCount() - start < 10000;) {
      // A move now and then, as a resting hand makes: the tooltip times its
      // delay from the moves it is told of.
      if (moved == 0 || GetTickCount() - moved > 1000) {
        SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y));
        moved = GetTickCount();
      }
      Pump();
      Sleep(20);
    }
    ASSERT_TRUE(IsWindowVisible(tip)) << "no hint within 10 s";
    Pump();
    UpdateWindow(tip);
    wchar_t text[256] = {};
    TOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    ti.lpszText = text;
    ASSERT_TRUE(SendMessageW(tip, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
    EXPECT_EQ(reinterpret_cast<HWND>(ti.uId), C(box.id));
    EXPECT_STREQ(text, box.hint);
    // What the hint window holds now: a window shown but never painted
    // holds neither its background nor any text.
    const COLORREF background = static_cast<COLORREF>(SendMessageW(tip, TTM_GETTIPBKCOLOR, 0, 0));
    RECT inside;
    GetClientRect(tip, &inside);
    HDC dc = GetDC(tip);
    int backgroundPixels = 0, otherPixels = 0;
    for (int y = 0; y < inside.bottom; ++y)
      for (int x = 0; x < inside.right; ++x) {
        const COLORREF c = GetPixel(dc, x, y);
        if (c == background) ++backgroundPixels;
        else if (c != CLR_INVALID) ++otherPixels;
      }
    ReleaseDC(tip, dc);
    const int area = inside.right * inside.bottom;
    EXPECT_GT(backgroundPixels, area / 2) << "shown but not painted";
    EXPECT_GT(otherPixels, area / 50) << "painted without its text";
    SendMessageW(tip, TTM_POP, 0, 0);
  }
}

TEST_F(MainWindowTest, DpiChangeScalesPlacesAndFonts) {
  const UINT dpi = 192;
  SIZE outer = OuterSizeForClient(1222, 695, GetWindowLongW(window, GWL_STYLE), GetWindowLongW(window, GWL_EXSTYLE), dpi);
  RECT suggested{0, 0, outer.cx, outer.cy};
  SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
  RECT r;
  GetWindowRect(C(edt_SourceFile), &r);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
  RECT client;
  GetClientRect(window, &client);
  int dx = client.right - 1222;  // the frame may not give exactly the asked client size
  EXPECT_NEAR(r.left, 290, 1);
  EXPECT_NEAR(r.top, 29, 1);
  EXPECT_NEAR(r.right - r.left, 795 + dx, 1);
  EXPECT_EQ(FontOf(C(edt_SourceFile)).lfHeight, -24);
  EXPECT_EQ(FontOf(C(lbl_About)).lfHeight, -22);
  EXPECT_EQ(FontOf(C(btn_ExtractImages)).lfWeight, FW_BOLD);
}

TEST_F(MainWindowTest, AboutLabelLooksLikeALinkWhileThePointerIsOverIt) {
  HWND label = C(lbl_About);
  EXPECT_FALSE(FontOf(label).lfItalic);
  SendMessageW(label, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
  EXPECT_TRUE(FontOf(label).lfItalic);
  EXPECT_TRUE(FontOf(label).lfUnderline);
  SendMessageW(label, WM_SETCURSOR, reinterpret_cast<WPARAM>(label), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
  SendMessageW(label, WM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(FontOf(label).lfItalic);
  EXPECT_FALSE(FontOf(label).lfUnderline);
}

TEST_F(MainWindowTest, PointerOverAPathFieldRewritesItsHint) {
  std::wstring path = L"C:\\" + std::wstring(200, L'深');
  SetText(edt_SourceFile, path);
  SendMessageW(C(edt_SourceFile), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  std::wstring hint = window.Hints().Hint(C(edt_SourceFile));
  hint.erase(std::remove(hint.begin(), hint.end(), L'\r'), hint.end());
  EXPECT_EQ(hint, path);
  SetText(edt_SourceFile, L"C:\\a.docx");
  SendMessageW(C(edt_SourceFile), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(window.Hints().Hint(C(edt_SourceFile)), L"");
}

}  // namespace
}  // namespace pelmora::test
