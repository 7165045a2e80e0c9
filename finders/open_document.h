// The document open right now in the highest Microsoft Office or WPS Office
// frame of the window stack that yields one.
#pragma once
#include <string>

namespace pelmora {

// The path exactly as the application reports it, or empty. Waits for the
// applications only within the bounds of bounded_com.h; shows nothing.
std::wstring GetOpenedOfficeFile();

}  // namespace pelmora
