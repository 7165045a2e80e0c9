// Reading and writing the source field's list of documents.
#include "job/source_list.h"

#include "text/text.h"

namespace pelmora {
namespace {

constexpr size_t kHintLines = 20;

bool IsBlank(char16_t c) { return c <= u' '; }

}  // namespace

std::vector<std::u16string> ParseSourceList(const std::u16string& text) {
  // Without a quote the whole text is one path, returned untrimmed, so blanks inside it do not
  // split it.
  if (text.find(u'"') == std::u16string::npos) return {text};
  std::vector<std::u16string> paths;
  const auto take = [&paths](const std::u16string& part) {
    std::u16string path = TrimControlAndBlank(part);
    if (!path.empty()) paths.push_back(path);
  };
  size_t i = 0;
  while (i < text.size()) {
    if (IsBlank(text[i])) {
      ++i;
    } else if (text[i] == u'"') {
      const size_t close = text.find(u'"', i + 1);
      // An open quote at the end: what follows it is meant as one path.
      const size_t end = close == std::u16string::npos ? text.size() : close;
      take(text.substr(i + 1, end - i - 1));
      // With no closing quote this is one past the size, which still ends the loop.
      i = end + 1;
    } else {
      // Bare text runs to the next quote, blanks included: "a" b c "d" gives a, b c and d.
      const size_t quote = text.find(u'"', i);
      const size_t end = quote == std::u16string::npos ? text.size() : quote;
      take(text.substr(i, end - i));
      i = end;
    }
  }
  // The result holds at least one path, an empty one for text such as "".
  if (paths.empty()) paths.emplace_back();
  return paths;
}

std::u16string FormatSourceList(const std::vector<std::u16string>& paths) {
  // A lone path stays unquoted, which ParseSourceList hands back unchanged if it holds no quote.
  if (paths.size() == 1) return paths[0];
  std::u16string text;
  for (const std::u16string& p : paths) {
    if (!text.empty()) text += u' ';
    text += u'"' + p + u'"';
  }
  return text;
}

std::u16string SourceListHint(const std::vector<std::u16string>& paths) {
  std::u16string hint;
  for (size_t i = 0; i < paths.size() && i < kHintLines; ++i) {
    if (i > 0) hint += u'\r';
    hint += paths[i];
  }
  // The number is the full count: 21 paths give 20 lines, then one saying 21.
  if (paths.size() > kHintLines)
    hint += u"\r……等 " + ToU16(static_cast<long long>(paths.size())) + u" 个文档";
  return hint;
}

}  // namespace pelmora
