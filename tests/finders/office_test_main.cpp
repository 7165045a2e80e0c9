// The finders run on a thread initialised for COM as a single-threaded
// apartment, as the window program's is.
#include <objbase.h>

#include <gtest/gtest.h>

int wmain(int argc, wchar_t** argv) {
  testing::InitGoogleTest(&argc, argv);
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(hr)) return 3;
  int result = RUN_ALL_TESTS();
  CoUninitialize();
  return result;
}
