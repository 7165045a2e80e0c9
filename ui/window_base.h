// A window that handles its own messages: `this` is stored once at creation
// and every message goes through one virtual OnMessage.
#pragma once
#include "window.h"

namespace pelmora {

class WindowBase : public Window {
 public:
  virtual ~WindowBase();
  WindowBase() = default;
  WindowBase(const WindowBase&) = delete;
  WindowBase& operator=(const WindowBase&) = delete;

 protected:
  // Registers the class on first use (background: button face) and creates the window.
  bool CreateWin(const wchar_t* className, const std::wstring& title, DWORD style, DWORD exStyle,
                 HWND owner, HICON icon);
  virtual LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp);
  // Called from WM_NCDESTROY, after which the handle is gone.
  virtual void OnDestroyed() {}
  // An exception that reached the window procedure; the message is dropped.
  virtual void OnUnexpectedError(const wchar_t* what);

 private:
  static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
};

}  // namespace pelmora
