#include "open_document.h"

#include <windows.h>

#include <cwchar>

#include "office_automation.h"
#include "office_windows.h"
#include "window_class.h"

namespace pelmora {

namespace {

using Query = std::wstring (*)(HWND);
using Classifier = std::wstring (*)(HWND);

// A frame is either asked directly or classified first; the kind text then
// names the application and the (possibly inner) window to ask.
struct FrameClass {
  const wchar_t* name;
  Query query;
  Classifier classify;
};

const FrameClass kFrameClasses[] = {
    {L"OpusApp", nullptr, GetWordFrameKind},
    {L"XLMAIN", GetExcelWorkbookPath, nullptr},
    {L"PPTFrameClass", GetPresentationPath, nullptr},
    {L"PP11FrameClass", GetPresentationPath, nullptr},
    {L"PP12FrameClass", nullptr, GetPP12FrameKind},
};

struct KindQuery {
  const wchar_t* application;
  Query query;
};

// "WPSOffice" (an integration frame showing no document) asks nothing.
const KindQuery kKindQueries[] = {
    {L"MSWord", GetWordDocumentPath},
    {L"WPSWord", GetWordDocumentPath},
    {L"WPSExcel", GetExcelWorkbookPath},
    {L"WPSPpt", GetPresentationPath},
};

HWND HandleFromDigits(const std::wstring& digits) {
  if (digits.empty() || digits.find_first_not_of(L"0123456789") != std::wstring::npos)
    return nullptr;
  return reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::wcstoull(digits.c_str(), nullptr, 10)));
}

std::wstring QueryByKind(const std::wstring& kind) {
  size_t first = kind.find(L':');
  if (first == std::wstring::npos) return std::wstring();  // "UnKnow"
  size_t second = kind.find(L':', first + 1);
  std::wstring application = kind.substr(first + 1, second == std::wstring::npos
                                                        ? std::wstring::npos
                                                        : second - first - 1);
  for (const KindQuery& k : kKindQueries)
    if (SameClassName(application, k.application))
      return k.query(HandleFromDigits(kind.substr(0, first)));
  return std::wstring();
}

std::wstring AskFrame(HWND w) {
  std::wstring cls = WindowClassName(w);
  for (const FrameClass& f : kFrameClasses) {
    if (!SameClassName(cls, f.name)) continue;
    return f.query ? f.query(w) : QueryByKind(f.classify(w));
  }
  return std::wstring();
}

}  // namespace

std::wstring GetOpenedOfficeFile() {
  try {
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
      if (!IsWindowVisible(w)) continue;
      std::wstring path = AskFrame(w);
      if (!path.empty()) return path;
    }
  } catch (...) {
  }
  return std::wstring();
}

}  // namespace pelmora
