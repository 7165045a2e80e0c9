// Telling Microsoft Office frames from WPS Office frames by the classes of
// their child windows. Only reads classes and the window hierarchy.
#pragma once
#include <windows.h>

#include <string>

namespace pelmora {

// Yes/no tests on one frame; no for a 0 handle or a frame of another class.
bool IsMSWordWindow(HWND frame);    // "OpusApp"
bool IsWPSWordWindow(HWND frame);   // "OpusApp"
bool IsMSExcelWindow(HWND frame);   // "XLMAIN"
bool IsWPSExcelWindow(HWND frame);  // "XLMAIN"

// Kind texts: "<handle>:<application>[:<mode>]" naming the window to ask,
// or kUnknownFrameKind when nothing is recognised.
extern const wchar_t kUnknownFrameKind[];
std::wstring GetWordFrameKind(HWND frame);  // "OpusApp" frames
std::wstring GetPP12FrameKind(HWND frame);  // "PP12FrameClass" frames

}  // namespace pelmora
