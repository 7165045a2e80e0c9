// Directory Opus answers through the clipboard: its command program, beside
// the file manager's executable, copies the active lister's folder there.
#pragma once
#include <windows.h>

#include <string>

#include "errors.h"
#include "open_folder.h"

namespace pelmora {

// The clipboard could not be opened to read the answer. The user's clipboard
// has been put back before this is thrown.
class ClipboardError : public EngineError {
 public:
  ClipboardError();
};

extern const wchar_t kDirectoryOpusCommand[];  // "/cmd Clipboard SET {sourcepath$}"

// How long the command program gets to leave its answer on the clipboard.
const DWORD kDirectoryOpusAnswerWaitMs = 2000;

void GetDirectoryOpusFolder(TOpenedFolderInfo& Info);
void GetDirectoryOpusFolderByCommand(const std::wstring& Command, TOpenedFolderInfo& Info);

}  // namespace pelmora
