// Helper of the screenshot run: prints where the program's windows are and
// opens or closes them on request.
//   pelmora_shot main   waits for the main window and prints "x y w h"
//   pelmora_shot about  opens the About box and prints its "x y w h"
//   pelmora_shot close  closes the About box and the program
//   pelmora_shot control ID   prints the "x y w h" of the main window's
//                             control ID (nested ones included), to point at
#include <windows.h>

#include <cstdio>
#include <cwchar>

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

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  HWND main = Main();
  if (!main) return 1;
  if (!wcscmp(argv[1], L"main")) return Print(main);
  if (!wcscmp(argv[1], L"about")) {
    HWND label = GetDlgItem(main, lbl_About);
    PostMessageW(label, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    PostMessageW(label, WM_LBUTTONUP, 0, 0);
    HWND about = nullptr;
    WaitUntil([&] { return (about = FindWindowW(kAboutBoxClass, nullptr)) && IsWindowVisible(about); }, 10000);
    return Print(about);
  }
  if (!wcscmp(argv[1], L"control") && argc > 2) return Print(ControlById(main, _wtoi(argv[2])));
  if (!wcscmp(argv[1], L"close")) {
    if (HWND about = FindWindowW(kAboutBoxClass, nullptr)) PostMessageW(about, WM_CLOSE, 0, 0);
    Sleep(300);
    PostMessageW(main, WM_CLOSE, 0, 0);
    return 0;
  }
  return 2;
}
