// Stands in for the file managers: every argument "kind|visible|fields..."
// builds one top-level window with the classes, child tree and texts that
// the folder readers look for. The windows are marked with the property
// "PelmoraPeerIndex" (argument number, from 1) so the test finds them.
//   tc|v|active|left|right[|hang]
//                            Total Commander answering WM_USER + 50; with
//                            hang, stops processing messages when asked
//   xy|v|title|addr1|addr2[|hang|huge]
//                            XYplorer-like form with decoy edits; with hang,
//                            stops when an address edit's text is asked for;
//                            with huge, the first address edit claims a text
//                            of 2^31 - 1 characters
//   x2|v|addr                Xplorer2 frame, decoy combo box first
//   cab|v|title              top-level Explorer window
//   explore|v                old Explorer window class
//   host|v|text              program with an embedded Explorer view
//   free|v                   FreeCommander
//   thunder|v|title          another Visual Basic program
//   dopus|v                  Directory Opus lister, logs focus messages
//   plain|v|title            any other program
//   cliphold|ms|event        once the named event is set, keeps the
//                            clipboard open for ms, then exits
#include <windows.h>

#include <string>
#include <vector>

namespace {

const UINT kTotalCommanderQuery = WM_USER + 50;
// Asked of a lister: WM_APP gives the number of focus messages logged,
// WM_APP + 1 with wParam i the i-th one ('K' kill, 'S' set); WM_APP + 2
// clears the log.
std::wstring g_focusLog;

struct Commander {
  HWND left, right;
  int active;
  bool hang;
};

// A hung program: it takes the message and never comes back to its queue
// (the test ends it).
void HangForever() { Sleep(INFINITE); }

WNDPROC g_editProc = nullptr;

LRESULT CALLBACK HangingEditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_GETTEXTLENGTH || msg == WM_GETTEXT) HangForever();
  return CallWindowProcW(g_editProc, hwnd, msg, wp, lp);
}

WNDPROC g_hugeEditProc = nullptr;

LRESULT CALLBACK HugeEditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_GETTEXTLENGTH) return 0x7FFFFFFF;
  return CallWindowProcW(g_hugeEditProc, hwnd, msg, wp, lp);
}

HWND Hanging(HWND edit) {
  g_editProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HangingEditProc)));
  return edit;
}
std::vector<Commander*> g_commanders;

std::vector<std::wstring> Split(const std::wstring& s) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  for (;;) {
    size_t bar = s.find(L'|', start);
    parts.push_back(s.substr(start, bar == std::wstring::npos ? std::wstring::npos : bar - start));
    if (bar == std::wstring::npos) return parts;
    start = bar + 1;
  }
}

LRESULT CALLBACK PeerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kTotalCommanderQuery) {
    auto* c = reinterpret_cast<Commander*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!c) return 0;
    if (c->hang) HangForever();
    if (wp == 9) return reinterpret_cast<LRESULT>(c->left);
    if (wp == 10) return reinterpret_cast<LRESULT>(c->right);
    if (wp == 1000) return c->active;
    return 0;
  }
  if (msg == WM_KILLFOCUS) g_focusLog += L'K';
  if (msg == WM_SETFOCUS) g_focusLog += L'S';
  if (msg == WM_APP) return static_cast<LRESULT>(g_focusLog.size());
  if (msg == WM_APP + 1) return wp < g_focusLog.size() ? g_focusLog[wp] : 0;
  if (msg == WM_APP + 2) g_focusLog.clear();
  return DefWindowProcW(hwnd, msg, wp, lp);
}

void Register(const wchar_t* name) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = PeerProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = name;
  RegisterClassW(&wc);
}

HWND Top(const wchar_t* cls, const std::wstring& title, bool visible) {
  DWORD style = WS_OVERLAPPEDWINDOW | (visible ? WS_VISIBLE : 0);
  return CreateWindowExW(0, cls, title.c_str(), style, 40, 40, 500, 300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

HWND Child(HWND parent, const wchar_t* cls, const std::wstring& text, DWORD extra = 0) {
  return CreateWindowExW(0, cls, text.c_str(), WS_CHILD | WS_VISIBLE | extra, 0, 0, 200, 120, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

// A drop-down combo box makes its own edit child, as an address bar does.
HWND ComboWithText(HWND parent, const std::wstring& text) {
  HWND combo = Child(parent, L"ComboBox", L"", CBS_DROPDOWN);
  SetWindowTextW(combo, text.c_str());
  return combo;
}

std::wstring Field(const std::vector<std::wstring>& f, size_t i) { return i < f.size() ? f[i] : std::wstring(); }

HWND Build(const std::vector<std::wstring>& f) {
  const std::wstring& kind = f[0];
  bool visible = Field(f, 1) == L"1";
  if (kind == L"tc") {
    HWND w = Top(L"TTOTAL_CMD", L"Total Commander", visible);
    auto* c = new Commander{Child(w, L"TPathPanel", Field(f, 3)), Child(w, L"TPathPanel", Field(f, 4)),
                            _wtoi(Field(f, 2).c_str()), Field(f, 5) == L"hang"};
    SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(c));
    return w;
  }
  if (kind == L"xy") {
    HWND w = Top(L"ThunderRT6FormDC", Field(f, 2), visible);
    Child(w, L"Edit", L"decoy: edit straight on the form");
    Child(Child(Child(w, L"ThunderRT6PictureBoxDC", L""), L"ThunderRT6PictureBoxDC", L""), L"Edit", L"decoy: two boxes deep");
    HWND first = Child(Child(w, L"ThunderRT6PictureBoxDC", L""), L"Edit", Field(f, 3));
    HWND second = Child(Child(w, L"ThunderRT6PictureBoxDC", L""), L"Edit", Field(f, 4));
    if (Field(f, 5) == L"hang") {
      Hanging(first);
      Hanging(second);
    }
    if (Field(f, 5) == L"huge")
      g_hugeEditProc =
          reinterpret_cast<WNDPROC>(SetWindowLongPtrW(first, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HugeEditProc)));
    return w;
  }
  if (kind == L"x2") {
    HWND w = Top(L"ATL:ExplorerFrame", L"xplorer2", visible);
    ComboWithText(w, L"decoy: combo straight on the frame");
    ComboWithText(Child(w, L"ToolbarWindow32", L""), Field(f, 2));
    return w;
  }
  if (kind == L"cab") return Top(L"CabinetWClass", Field(f, 2), visible);
  if (kind == L"explore") return Top(L"ExploreWClass", L"Exploring", visible);
  if (kind == L"host") {
    HWND w = Top(L"PelmoraHostFrame", L"host", visible);
    HWND view = Child(w, L"CabinetWClass", L"");
    Child(view, L"ToolbarWindow32", L"decoy: C:\\not the address");
    Child(Child(Child(view, L"msctls_progress32", L""), L"Breadcrumb Parent", L""), L"ToolbarWindow32", Field(f, 2));
    return w;
  }
  if (kind == L"free") return Top(L"FreeCommanderXE.SingleInst.1", L"FreeCommander", visible);
  if (kind == L"thunder") return Top(L"ThunderRT6FormDC", Field(f, 2), visible);
  if (kind == L"dopus") return Top(L"dopus.lister", L"Directory Opus", visible);
  if (kind == L"plain") return Top(L"PelmoraOtherWindow", Field(f, 2), visible);
  return nullptr;
}

int HoldClipboard(DWORD ms, const std::wstring& goEvent) {
  if (!goEvent.empty()) {
    HANDLE go = OpenEventW(SYNCHRONIZE, FALSE, goEvent.c_str());
    if (!go || WaitForSingleObject(go, 10000) != WAIT_OBJECT_0) return 4;
    CloseHandle(go);
  }
  HWND w = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!OpenClipboard(w)) return 1;
  Sleep(ms);
  CloseClipboard();
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  for (const wchar_t* cls : {L"TTOTAL_CMD", L"TPathPanel", L"ThunderRT6FormDC", L"ThunderRT6PictureBoxDC",
                             L"ATL:ExplorerFrame", L"ToolbarWindow32", L"CabinetWClass", L"ExploreWClass",
                             L"PelmoraHostFrame", L"msctls_progress32", L"Breadcrumb Parent",
                             L"FreeCommanderXE.SingleInst.1", L"dopus.lister", L"PelmoraOtherWindow"}) {
    Register(cls);
  }
  for (int i = 1; i < argc; ++i) {
    std::vector<std::wstring> f = Split(argv[i]);
    if (f[0] == L"cliphold") return HoldClipboard(static_cast<DWORD>(_wtoi(Field(f, 1).c_str())), Field(f, 2));
    HWND w = Build(f);
    if (!w) return 2;
    SetPropW(w, L"PelmoraPeerIndex", reinterpret_cast<HANDLE>(static_cast<INT_PTR>(i)));
  }
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
