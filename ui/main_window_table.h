#pragma once
#include "control_table.h"

namespace pelmora {

const FormTable& MainWindowForm();
// The help of both size range fields.
extern const wchar_t kRangeHelpHint[];

}  // namespace pelmora
