// Helper of the screenshot run: prints where the program's windows are and
// opens or closes them on request.
//   pelmora_shot main   waits for the main window, moves the pointer off it
//                       (a hint under the pointer would cover a control)
//                       and prints "x y w h"
//   pelmora_shot about  opens the About box and prints its "x y w h"
//   pelmora_shot fill TARGET DOC...
//                       fills the fields for a job over the documents, as
//                       the open dialog would, and prints the window's "x y w h"
//   pelmora_shot run    starts the job, waits for its report and prints the
//                       box's "x y w h"; pelmora_shot answer closes it with No
//   pelmora_shot close-about  closes the About box
//   pelmora_shot close  closes the About box and the program
//   pelmora_shot control ID   prints the "x y w h" of the main window's
//                             control ID (nested ones included), to point at
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "about_box.h"
#include "gui_driver.h"
#include "main_window_ids.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {

HWND Main() {
  HWND h = nullptr;
  WaitUntil([&] { return (h = FindWindowW(kMainWindowClass, nullptr)) && IsWindowVisible(h) && GetDlgItem(h, lbl_About); }, 20000);
  return h;
}

int Print(HWND h) {
  if (!h) return 1;
  RECT r;
  GetWindowRect(h, &r);
  std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
  return 0;
}

struct Search {
  int id;
  HWND found;
};

BOOL CALLBACK MatchId(HWND h, LPARAM lp) {
  auto* s = reinterpret_cast<Search*>(lp);
  if (GetDlgCtrlID(h) != s->id) return TRUE;
  s->found = h;
  return FALSE;
}

HWND ControlById(HWND main, int id) {
  Search search{id, nullptr};
  EnumChildWindows(main, MatchId, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Puts the pointer in the screen's far corner and waits until no hint of
// the program is left showing.
void MovePointerAway(HWND main) {
  SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
  DWORD pid = 0;
  GetWindowThreadProcessId(main, &pid);
  WaitUntil(
      [&] {
        bool showing = false;
        for (HWND h = nullptr; (h = FindWindowExW(nullptr, h, L"tooltips_class32", nullptr));) {
          DWORD owner = 0;
          GetWindowThreadProcessId(h, &owner);
          if (owner != pid || !IsWindowVisible(h)) continue;
          showing = true;
          PostMessageW(h, TTM_POP, 0, 0);
        }
        return !showing;
      },
      5000);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  HWND main = Main();
  if (!main) return 1;
  if (!wcscmp(argv[1], L"main")) {
    MovePointerAway(main);
    return Print(main);
  }
  if (!wcscmp(argv[1], L"fill") && argc > 3) {
    std::wstring list;
    for (int i = 3; i < argc; ++i) list += (list.empty() ? L"\"" : L" \"") + std::wstring(argv[i]) + L"\"";
    SetTextOf(GetDlgItem(main, edt_SourceFile), list);
    SetTextOf(GetDlgItem(main, edt_FolderPathImgExtract), argv[2]);
    MovePointerAway(main);
    return Print(main);
  }
  if (!wcscmp(argv[1], L"run")) {
    PostClick(GetDlgItem(main, btn_ExtractImages));
    HWND box = nullptr;
    WaitUntil([&] { return (box = FindBox(main)) != nullptr && BoxText(box).find(L"是否打开") != std::wstring::npos; }, 60000);
    MovePointerAway(main);
    return Print(box);
  }
  if (!wcscmp(argv[1], L"answer")) {
    HWND box = FindBox(main);
    if (box) PostClick(GetDlgItem(box, IDNO));
    return box ? 0 : 1;
  }
  if (!wcscmp(argv[1], L"about")) {
    HWND label = GetDlgItem(main, lbl_About);
    PostMessageW(label, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    PostMessageW(label, WM_LBUTTONUP, 0, 0);
    HWND about = nullptr;
    WaitUntil([&] { return (about = FindWindowW(kAboutBoxClass, nullptr)) && IsWindowVisible(about); }, 10000);
    return Print(about);
  }
  if (!wcscmp(argv[1], L"control") && argc > 2) return Print(ControlById(main, _wtoi(argv[2])));
  if (!wcscmp(argv[1], L"close-about")) {
    HWND about = FindWindowW(kAboutBoxClass, nullptr);
    if (about) PostMessageW(about, WM_CLOSE, 0, 0);
    WaitUntil([&] { return !about || !IsWindowVisible(about); }, 5000);
    return 0;
  }
  if (!wcscmp(argv[1], L"close")) {
    if (HWND about = FindWindowW(kAboutBoxClass, nullptr)) PostMessageW(about, WM_CLOSE, 0, 0);
    Sleep(300);
    PostMessageW(main, WM_CLOSE, 0, 0);
    return 0;
  }
  return 2;
}
