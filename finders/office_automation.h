// The full path of the active document, workbook or presentation, read from
// the running Office or WPS application that owns a frame window. Empty when
// there is none; nothing is shown and no error escapes.
#pragma once
#include <windows.h>

#include <string>

namespace pelmora {

std::wstring GetWordDocumentPath(HWND frame);
std::wstring GetExcelWorkbookPath(HWND frame);
std::wstring GetPresentationPath(HWND frame);

}  // namespace pelmora
