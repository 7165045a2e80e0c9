#include "office_windows.h"

#include "window_class.h"

namespace pelmora {

const wchar_t kUnknownFrameKind[] = L"UnKnow";

namespace {

HWND FirstChild(HWND w) { return w ? GetWindow(w, GW_CHILD) : nullptr; }
HWND NextSibling(HWND w) { return GetWindow(w, GW_HWNDNEXT); }

// "_WwF" -> first child "_WwB" -> any child "_WwG": a Word document pane.
// Only the first child of "_WwF" is tried, as both Word builds lay it out.
bool HoldsWordPane(HWND wwf) {
  HWND wwb = FirstChild(wwf);
  if (!IsWindowOfClass(wwb, L"_WwB")) return false;
  for (HWND c = FirstChild(wwb); c; c = NextSibling(c))
    if (IsWindowOfClass(c, L"_WwG")) return true;
  return false;
}

bool HoldsExcelDesk(HWND xldesk) {
  for (HWND c = FirstChild(xldesk); c; c = NextSibling(c))
    if (IsWindowOfClass(c, L"Excel@")) return true;
  return false;
}

// The shared walk of both Word tests. WPS decides only right after a "_WwF"
// child, so its task-pane children alone never make a yes.
bool IsWordWindowWith(HWND frame, const wchar_t* paneClass, bool decideAfterDocumentOnly) {
  if (!IsWindowOfClass(frame, L"OpusApp")) return false;
  int count = 0;
  for (HWND c = FirstChild(frame); c; c = NextSibling(c)) {
    std::wstring cls = WindowClassName(c);
    bool isDocument = SameClassName(cls, L"_WwF");
    if (SameClassName(cls, paneClass)) ++count;
    if (isDocument && HoldsWordPane(c)) ++count;
    if ((isDocument || !decideAfterDocumentOnly) && count >= 2) return true;
  }
  return false;
}

std::wstring HandleText(HWND w) {
  return std::to_wstring(reinterpret_cast<UINT_PTR>(w));
}

// The inner frame c3 of WPS's integration frame names the component.
std::wstring IntegrationKind(HWND c2, bool pp12Frame) {
  HWND c3 = FirstChild(c2);
  std::wstring cls = WindowClassName(c3);
  const wchar_t* app = nullptr;
  if (SameClassName(cls, L"OpusApp")) app = L":WPSWord";
  else if (SameClassName(cls, L"XLMAIN")) app = L":WPSExcel";
  else if (SameClassName(cls, L"PP11FrameClass") ||
           (pp12Frame && SameClassName(cls, L"PP12FrameClass")))
    app = L":WPSPpt";
  if (!app) return HandleText(c2) + L":WPSOffice:IntegrationMode";
  return HandleText(c3) + app + L":IntegrationMode";
}

// A child c1 of the frame's own class whose first child c2 is of that class too.
HWND IntegrationInner(HWND c1, const wchar_t* frameClass) {
  if (!IsWindowOfClass(c1, frameClass)) return nullptr;
  HWND c2 = FirstChild(c1);
  return IsWindowOfClass(c2, frameClass) ? c2 : nullptr;
}

}  // namespace

bool IsMSWordWindow(HWND frame) {
  return IsWordWindowWith(frame, L"MsoWorkPane", false);
}

bool IsWPSWordWindow(HWND frame) {
  return IsWordWindowWith(frame, L"bosa_sdm_Microsoft Office Word 11.0", true);
}

bool IsMSExcelWindow(HWND frame) {
  if (!IsWindowOfClass(frame, L"XLMAIN")) return false;
  int count = 0;
  for (HWND c = FirstChild(frame); c; c = NextSibling(c)) {
    std::wstring cls = WindowClassName(c);
    if (SameClassName(cls, L"EXCEL<") || SameClassName(cls, L"MsoWorkPane") ||
        (SameClassName(cls, L"XLDESK") && HoldsExcelDesk(c)))
      ++count;
    if (count == 3) return true;
  }
  return false;
}

bool IsWPSExcelWindow(HWND frame) {
  if (!IsWindowOfClass(frame, L"XLMAIN")) return false;
  int count = 0;
  for (HWND c = FirstChild(frame); c; c = NextSibling(c)) {
    std::wstring cls = WindowClassName(c);
    if (SameClassName(cls, L"EXCEL<")) {
      ++count;
    } else if (SameClassName(cls, L"XLDESK")) {
      for (HWND d = FirstChild(c); d; d = NextSibling(d)) {
        if (!SameClassName(WindowClassName(d).substr(0, 5), L"EXCEL")) {
          count = 0;
          break;
        }
        ++count;
      }
    }
    // Exactly 3: a desk that carries the counter past 3 in one step is no match.
    if (count == 3) return true;
  }
  return false;
}

std::wstring GetWordFrameKind(HWND frame) {
  if (!IsWindowOfClass(frame, L"OpusApp")) return kUnknownFrameKind;
  for (HWND c1 = FirstChild(frame); c1; c1 = NextSibling(c1)) {
    if (HWND c2 = IntegrationInner(c1, L"OpusApp")) return IntegrationKind(c2, false);
  }
  std::wstring kind = kUnknownFrameKind;
  if (IsMSWordWindow(frame)) kind = HandleText(frame) + L":MSWord";
  // Both tests are made; a frame both accept counts as WPS.
  if (IsWPSWordWindow(frame)) kind = HandleText(frame) + L":WPSWord:MultiComponentMode";
  return kind;
}

std::wstring GetPP12FrameKind(HWND frame) {
  if (!IsWindowOfClass(frame, L"PP12FrameClass")) return kUnknownFrameKind;
  for (HWND c1 = FirstChild(frame); c1; c1 = NextSibling(c1)) {
    if (HWND c2 = IntegrationInner(c1, L"PP12FrameClass")) return IntegrationKind(c2, true);
    if (IsWindowOfClass(c1, L"MDIClient") && IsWindowOfClass(FirstChild(c1), L"mdiClass"))
      return HandleText(frame) + L":WPSPpt:MultiComponentMode";
  }
  return kUnknownFrameKind;
}

}  // namespace pelmora
