// The window tests run on one GUI thread with COM and the common controls
// set up as the program does at start.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include "dpi.h"

int wmain(int argc, wchar_t** argv) {
  pelmora::EnableDpiAwareness();
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  testing::InitGoogleTest(&argc, argv);
  int r = RUN_ALL_TESTS();
  CoUninitialize();
  return r;
}
