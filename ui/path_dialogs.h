// The two dialogs behind the "..." buttons: the Office file to process and
// the folder to extract into, both of the common item dialog kind.
#pragma once
#include <windows.h>
#include <shobjidl.h>

#include <string>
#include <vector>

namespace pelmora {

struct DialogSetup {
  const wchar_t* title;
  FILEOPENDIALOGOPTIONS options;  // exactly these; the dialog's defaults are dropped
  const COMDLG_FILTERSPEC* types;
  UINT typeCount;
};

extern const DialogSetup kOfficeFileDialog;
extern const DialogSetup kFolderDialog;

// Where dialogs come from; tests put in one that records and answers.
using FileDialogFactory = HRESULT (*)(IFileOpenDialog** dialog);
FileDialogFactory SetFileDialogFactory(FileDialogFactory f);  // nullptr: the system's again

// Title, options and file types; no start folder, no file name, no places.
HRESULT ConfigureDialog(IFileDialog* dialog, const DialogSetup& setup);

// Shows a new dialog so configured, owned by owner, and waits. The chosen
// item's file-system path; empty when the user cancels or the item has no path.
std::wstring PickPath(HWND owner, const DialogSetup& setup);
// The same for a dialog that lets the user choose several: every chosen
// item's path, in the dialog's order; empty when the user cancels.
std::vector<std::wstring> PickPaths(HWND owner, const DialogSetup& setup);

}  // namespace pelmora
