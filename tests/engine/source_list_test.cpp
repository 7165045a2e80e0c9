// The source field's text read as documents, and written back.
#include "job/source_list.h"

#include <gtest/gtest.h>

#include "text/text.h"

namespace pelmora {
namespace {

using Paths = std::vector<std::u16string>;

TEST(ParseSourceList, ReadsOnePathOrAQuotedList) {
  const struct {
    const char* name;
    std::u16string text;
    Paths paths;
  } cases[] = {
      // Without a quote the text is one path exactly as typed: the job trims it as always.
      {"plain path", u"C:\\a\\x.docx", {u"C:\\a\\x.docx"}},
      {"plain path with blanks inside and around", u"  C:\\my docs\\x y.docx ", {u"  C:\\my docs\\x y.docx "}},
      {"empty", u"", {u""}},
      {"only blanks", u"   ", {u"   "}},
      {"one quoted path", u"\"C:\\a\\x.docx\"", {u"C:\\a\\x.docx"}},
      {"two quoted", u"\"C:\\a\\x.docx\" \"C:\\b\\y.pptx\"", {u"C:\\a\\x.docx", u"C:\\b\\y.pptx"}},
      {"no blank between", u"\"C:\\a.docx\"\"C:\\b.docx\"", {u"C:\\a.docx", u"C:\\b.docx"}},
      {"tabs and many blanks", u" \t\"C:\\a.docx\"   \t \"C:\\b c.docx\"  ", {u"C:\\a.docx", u"C:\\b c.docx"}},
      {"blanks inside quotes trimmed", u"\" C:\\a.docx \" \"C:\\b.docx\"", {u"C:\\a.docx", u"C:\\b.docx"}},
      {"empty quotes passed over", u"\"\" \"C:\\a.docx\" \"  \"", {u"C:\\a.docx"}},
      {"only empty quotes", u"\"\" \"\"", {u""}},
      {"unquoted path between quoted ones stays whole", u"\"C:\\a.docx\" C:\\my docs\\b.docx \"C:\\c.docx\"",
       {u"C:\\a.docx", u"C:\\my docs\\b.docx", u"C:\\c.docx"}},
      {"unquoted path before a quoted one", u"C:\\a.docx \"C:\\b.docx\"", {u"C:\\a.docx", u"C:\\b.docx"}},
      {"unclosed quote takes the rest", u"\"C:\\a.docx\" \"C:\\my docs\\b.docx ", {u"C:\\a.docx", u"C:\\my docs\\b.docx"}},
      {"lone quote", u"\"", {u""}},
      {"unclosed quote alone", u"\"C:\\a.docx", {u"C:\\a.docx"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseSourceList(c.text), c.paths);
  }
}

TEST(FormatSourceList, ReadsBackAsWritten) {
  const Paths lists[] = {
      {u"C:\\a\\x.docx"},
      {u"C:\\a\\x.docx", u"C:\\b\\y.pptx"},
      {u"C:\\my docs\\a b.docx", u"\\\\server\\share\\c.odt", u"D:\\中文\\文档.doc"},
  };
  for (const Paths& paths : lists) EXPECT_EQ(ParseSourceList(FormatSourceList(paths)), paths);
  EXPECT_EQ(FormatSourceList({u"C:\\a b.docx"}), u"C:\\a b.docx") << "one document shows as it always did";
  EXPECT_EQ(FormatSourceList({u"C:\\a\\x.docx", u"C:\\b\\y.pptx"}), u"\"C:\\a\\x.docx\" \"C:\\b\\y.pptx\"");
}

TEST(SourceListHint, ListsTwentyThenTheCount) {
  Paths paths;
  for (int i = 1; i <= 21; ++i) paths.push_back(u"C:\\d\\" + ToU16(i) + u".docx");
  const Paths twenty(paths.begin(), paths.begin() + 20);
  std::u16string expected;
  for (const std::u16string& p : twenty) expected += (expected.empty() ? u"" : u"\r") + p;
  EXPECT_EQ(SourceListHint(twenty), expected);
  EXPECT_EQ(SourceListHint(paths), expected + u"\r……等 21 个文档");
}

}  // namespace
}  // namespace pelmora
