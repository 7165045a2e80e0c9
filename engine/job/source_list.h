// What the source field holds: one document as typed, or several, each in
// double quotes and separated by blanks, as the system's file dialogs write
// them ("C:\a\x.docx" "C:\b\y.pptx"). A Windows path never holds a double
// quote, so a list reads back exactly as it was written.
#pragma once
#include <string>
#include <vector>

namespace pelmora {

// The paths of the field's text. A text without a double quote is one path,
// returned as typed (the job trims it as before). Otherwise: each quoted part
// is a path; text between quoted parts, blanks trimmed, is a path of its own
// (so an unquoted path with blanks in it stays whole); a quote left open
// takes the rest of the text; empty parts ("") are passed over. Never empty:
// a text that names nothing gives one empty path.
std::vector<std::u16string> ParseSourceList(const std::u16string& text);

// The field's text for these paths: one path as it is, several quoted.
std::u16string FormatSourceList(const std::vector<std::u16string>& paths);

// The hover hint for several paths: one a line ("\r" between them), the first
// 20, then "……等 N 个文档" with N the whole count.
std::u16string SourceListHint(const std::vector<std::u16string>& paths);

}  // namespace pelmora
