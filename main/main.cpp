// Start-up: one main window on a single-threaded COM apartment, and its
// message loop until the window closes.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include "dpi.h"
#include "main_window.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
  pelmora::EnableDpiAwareness();
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);

  int exitCode = 1;
  {
    pelmora::MainWindow window;
    if (window.Create(true)) {
      window.Show(showCommand);
      MSG msg;
      BOOL r;
      while ((r = GetMessageW(&msg, nullptr, 0, 0)) > 0) {
        if (!window.Handle() || !IsDialogMessageW(window.Handle(), &msg)) {
          TranslateMessage(&msg);
          DispatchMessageW(&msg);
        }
      }
      exitCode = r == 0 ? static_cast<int>(msg.wParam) : 1;
    }
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return exitCode;
}
