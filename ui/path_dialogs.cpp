/*
 * Lets the user choose files or a folder and returns their file-system paths. PickPaths gets a
 * dialog from g_factory, configures it, shows it and collects the results; PickPath keeps the
 * first. Failure and cancelling both give an empty result, so a caller cannot tell them apart. The
 * system factory needs COM initialized on the calling thread.
 */
#include "path_dialogs.h"

#include <wrl/client.h>

#include "documents/office_file.h"
#include "wide.h"

namespace pelmora {
namespace {

// One entry for every kind the engine takes, from the engine's own list.
const std::wstring kOfficePatterns = W(OfficeExtensionPatterns());
const std::wstring kOfficeTypesName = L"受支持的文件(" + kOfficePatterns + L";)";
// Holds pointers into the two strings above, so they must be defined first and never change.
const COMDLG_FILTERSPEC kOfficeTypes[] = {{kOfficeTypesName.c_str(), kOfficePatterns.c_str()}};

HRESULT SystemDialog(IFileOpenDialog** dialog) {
  return CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                          reinterpret_cast<void**>(dialog));
}

FileDialogFactory g_factory = SystemDialog;

}  // namespace

const DialogSetup kOfficeFileDialog{L"选择 Office 文件", FOS_FILEMUSTEXIST | FOS_ALLOWMULTISELECT, kOfficeTypes, 1};
const DialogSetup kFolderDialog{L"图片即将提取到...", FOS_PICKFOLDERS | FOS_PATHMUSTEXIST | FOS_FORCESHOWHIDDEN,
                               nullptr, 0};

FileDialogFactory SetFileDialogFactory(FileDialogFactory f) {
  FileDialogFactory old = g_factory;
  g_factory = f ? f : SystemDialog;
  return old;
}

// Stops at the first failing step, and PickPaths then does not show the dialog. A typeCount of 0,
// as in kFolderDialog, skips the file types.
HRESULT ConfigureDialog(IFileDialog* dialog, const DialogSetup& setup) {
  HRESULT hr = dialog->SetOptions(setup.options);
  if (SUCCEEDED(hr)) hr = dialog->SetTitle(setup.title);
  if (SUCCEEDED(hr) && setup.typeCount) hr = dialog->SetFileTypes(setup.typeCount, setup.types);
  return hr;
}

namespace {

std::wstring PathOf(IShellItem* item) {
  wchar_t* path = nullptr;
  if (!item || FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path) return {};
  std::wstring chosen = path;
  // The shell allocated the text and the caller has to free it, once it is copied.
  CoTaskMemFree(path);
  return chosen;
}

}  // namespace

std::vector<std::wstring> PickPaths(HWND owner, const DialogSetup& setup) {
  Microsoft::WRL::ComPtr<IFileOpenDialog> dialog;
  if (FAILED(g_factory(&dialog)) || !dialog) return {};
  if (FAILED(ConfigureDialog(dialog.Get(), setup))) return {};
  // Cancelling answers HRESULT_FROM_WIN32(ERROR_CANCELLED): nothing chosen.
  if (dialog->Show(owner) != S_OK) return {};
  std::vector<std::wstring> chosen;
  // The item array holds every choice, however many; a dialog without one
  // still has its single result.
  Microsoft::WRL::ComPtr<IShellItemArray> items;
  DWORD count = 0;
  if (SUCCEEDED(dialog->GetResults(&items)) && items && SUCCEEDED(items->GetCount(&count))) {
    for (DWORD i = 0; i < count; ++i) {
      Microsoft::WRL::ComPtr<IShellItem> item;
      // An item that cannot be fetched is left out; the others still count.
      if (FAILED(items->GetItemAt(i, &item))) continue;
      std::wstring path = PathOf(item.Get());
      if (!path.empty()) chosen.push_back(path);
    }
    return chosen;
  }
  Microsoft::WRL::ComPtr<IShellItem> item;
  if (FAILED(dialog->GetResult(&item))) return {};
  std::wstring path = PathOf(item.Get());
  if (!path.empty()) chosen.push_back(path);
  return chosen;
}

std::wstring PickPath(HWND owner, const DialogSetup& setup) {
  std::vector<std::wstring> chosen = PickPaths(owner, setup);
  return chosen.empty() ? std::wstring() : chosen[0];
}

}  // namespace pelmora
