// The whole text of a path field as its hint, for paths wider than the field.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

namespace pelmora {

// Width in pixels of the text drawn in the font on the screen.
int TextWidthInFont(const std::wstring& text, HFONT font);
// The longest a hint line may be: the work area's width less 200 pixels.
int HintLineLimit();

// Empty when the text (textWidth wide) fits the field with 5 pixels to
// spare; else the text with "|" shown as "｜", broken with "\r" wherever the
// next character would make the line reach the limit.
std::wstring FullTextHint(const std::wstring& text, int textWidth, int fieldWidth, int lineLimit,
                          const std::function<int(wchar_t)>& charWidth);

// The hint for an edit control now, measured in its own font.
std::wstring FullTextHintOf(HWND edit);

}  // namespace pelmora
