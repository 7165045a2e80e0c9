// The full-path hint of the path fields.
#include "edit_hint.h"
#include "window_fixture.h"

namespace pelmora::test {
namespace {

int Width(HWND edit, const std::wstring& s) {
  return TextWidthInFont(s, reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0)));
}

std::vector<std::wstring> Lines(const std::wstring& hint) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  for (;;) {
    size_t cr = hint.find(L'\r', start);
    lines.push_back(hint.substr(start, cr == std::wstring::npos ? std::wstring::npos : cr - start));
    if (cr == std::wstring::npos) return lines;
    start = cr + 1;
  }
}

TEST(FullTextHint, FitsWithFivePixelsToSpareOrNot) {
  auto oneWide = [](wchar_t) { return 1; };
  struct Case {
    int textWidth, fieldWidth;
    bool hint;
  };
  for (Case c : {Case{94, 100, false}, Case{95, 100, true}, Case{120, 100, true}})
    EXPECT_EQ(FullTextHint(L"abc", c.textWidth, c.fieldWidth, 1000, oneWide).empty(), !c.hint) << c.textWidth;
  // Wider than the field but within the line limit: one line, nothing added.
  EXPECT_EQ(FullTextHint(L"C:\\a|b", 200, 100, 1000, oneWide), L"C:\\a\uFF5Cb");
  // Ten characters of width 3 under a limit of 10: three a line (9 < 10).
  EXPECT_EQ(FullTextHint(L"0123456789", 30, 10, 10, [](wchar_t) { return 3; }), L"012\r345\r678\r9");
}

class PathHintTest : public MainWindowTest {};

TEST_F(PathHintTest, ShortPathGetsNoHint) {
  HWND edit = C(edt_SourceFile);
  SetText(edt_SourceFile, L"C:\\a.docx");
  window.ShowEditFullTextHint(edit);
  EXPECT_EQ(window.Hints().Hint(edit), L"");
}

TEST_F(PathHintTest, LongPathIsWrappedUnderTheLineLimit) {
  HWND edit = C(edt_FolderPathImgExtract);
  std::wstring path = L"C:\\报告|草稿";
  while (Width(edit, path) < 3 * HintLineLimit()) path += L"\\一个很长的文件夹名称 with words";
  SetText(edt_FolderPathImgExtract, path);
  window.ShowEditFullTextHint(edit);
  std::wstring hint = window.Hints().Hint(edit);
  ASSERT_FALSE(hint.empty());
  EXPECT_NE(hint.front(), L'\r');
  EXPECT_NE(hint.back(), L'\r');
  std::vector<std::wstring> lines = Lines(hint);
  EXPECT_GE(lines.size(), 3u);
  std::wstring joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_LT(Width(edit, lines[i]), HintLineLimit()) << i;
    // A line breaks only where the next character would not fit any more.
    if (i + 1 < lines.size()) { EXPECT_GE(Width(edit, lines[i] + lines[i + 1][0]), HintLineLimit() - 2) << i; }
    joined += lines[i];
  }
  std::wstring expected = path;
  for (wchar_t& c : expected)
    if (c == L'|') c = L'\uFF5C';
  EXPECT_EQ(joined, expected);
  // The field's own text is left alone.
  EXPECT_EQ(Text(edit), path);
}

// Several documents: one a line, even when the list fits the field; the
// first 20, then the count. The target field takes a quoted text as one path.
TEST_F(PathHintTest, SeveralDocumentsAreListedOneALine) {
  HWND edit = C(edt_SourceFile);
  SetText(edt_SourceFile, L"\"C:\\a.docx\" \"D:\\b.pptx\"");
  window.ShowEditFullTextHint(edit);
  EXPECT_EQ(window.Hints().Hint(edit), L"C:\\a.docx\rD:\\b.pptx");

  std::wstring list, expected;
  for (int i = 1; i <= 25; ++i) {
    const std::wstring path = L"C:\\docs\\" + std::to_wstring(i) + L".docx";
    list += L"\"" + path + L"\" ";
    if (i <= 20) expected += (i > 1 ? L"\r" : L"") + path;
  }
  SetText(edt_SourceFile, list);
  window.ShowEditFullTextHint(edit);
  EXPECT_EQ(window.Hints().Hint(edit), expected + L"\r……等 25 个文档");

  HWND target = C(edt_FolderPathImgExtract);
  SetText(edt_FolderPathImgExtract, L"\"C:\\a\" \"D:\\b\"");
  window.ShowEditFullTextHint(target);
  EXPECT_EQ(window.Hints().Hint(target), L"");
}

TEST_F(PathHintTest, DisabledFieldKeepsItsHint) {
  HWND edit = C(edt_FolderPathImgExtract);
  std::wstring path(300, L'x');
  SetText(edt_FolderPathImgExtract, path);
  window.ShowEditFullTextHint(edit);
  std::wstring before = window.Hints().Hint(edit);
  ASSERT_FALSE(before.empty());
  Click(chk_FolderSavedSameAsSourceFileName);
  SetText(edt_FolderPathImgExtract, L"C:\\");
  window.ShowEditFullTextHint(edit);
  EXPECT_EQ(window.Hints().Hint(edit), before);
}

}  // namespace
}  // namespace pelmora::test
