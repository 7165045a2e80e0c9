#include "control_hooks.h"

#include <commctrl.h>

#include "control_table.h"

namespace pelmora {
namespace {

constexpr UINT_PTR kLinkHook = 1;
constexpr UINT_PTR kMoveHook = 2;

struct LinkState {
  ControlSet* controls;
  int id;
  bool inside;
  bool pressed = false;  // the button went down over the label and is not up yet
};

bool IsOver(HWND h, LPARAM lp) {
  RECT r{};
  GetClientRect(h, &r);
  const POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
  return PtInRect(&r, p) != FALSE;
}

LRESULT CALLBACK LinkProc(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
  auto* st = reinterpret_cast<LinkState*>(data);
  switch (msg) {
    case WM_SETCURSOR:
      SetCursor(LoadCursorW(nullptr, IDC_HAND));
      return TRUE;
    case WM_MOUSEMOVE:
      if (!st->inside) {
        st->inside = true;
        TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, h, 0};
        TrackMouseEvent(&t);
        st->controls->SetLinkLook(st->id, true);
      }
      break;
    case WM_MOUSELEAVE:
      st->inside = false;
      st->controls->SetLinkLook(st->id, false);
      SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      break;
    // A click is the button released over the label it went down on, as
    // with any link; the static control itself would report the press.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      st->pressed = true;
      SetCapture(h);
      return 0;
    case WM_LBUTTONUP:
      if (st->pressed) {
        st->pressed = false;
        ReleaseCapture();
        if (IsOver(h, lp))
          SendMessageW(GetParent(h), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), STN_CLICKED), reinterpret_cast<LPARAM>(h));
      }
      return 0;
    case WM_CAPTURECHANGED:
      st->pressed = false;
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(h, LinkProc, kLinkHook);
      delete st;
      break;
  }
  return DefSubclassProc(h, msg, wp, lp);
}

struct MoveState {
  MouseMoveCallback callback;
  void* context;
};

LRESULT CALLBACK MoveProc(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
  auto* st = reinterpret_cast<MoveState*>(data);
  if (msg == WM_MOUSEMOVE) {
    LRESULT r = DefSubclassProc(h, msg, wp, lp);
    st->callback(st->context, h);
    return r;
  }
  if (msg == WM_NCDESTROY) {
    RemoveWindowSubclass(h, MoveProc, kMoveHook);
    delete st;
  }
  return DefSubclassProc(h, msg, wp, lp);
}

}  // namespace

void MakeLinkLabel(ControlSet& controls, int id) {
  HWND h = controls.Get(id);
  if (h) SetWindowSubclass(h, LinkProc, kLinkHook, reinterpret_cast<DWORD_PTR>(new LinkState{&controls, id, false}));
}

void WatchMouseMove(HWND control, MouseMoveCallback callback, void* context) {
  if (control)
    SetWindowSubclass(control, MoveProc, kMoveHook, reinterpret_cast<DWORD_PTR>(new MoveState{callback, context}));
}

}  // namespace pelmora
