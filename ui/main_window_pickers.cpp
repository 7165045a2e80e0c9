// The "..." buttons: a dialog on a plain click; with Ctrl held, the path of
// what the user has open right now in Office or a file manager.
#include "errors.h"
#include "main_window.h"
#include "main_window_ids.h"
#include "open_document.h"
#include "path_dialogs.h"
#include "wide.h"

namespace pelmora {
namespace {

bool CtrlHeld() { return GetKeyState(VK_CONTROL) < 0; }

}  // namespace

PathFinders SystemPathFinders() { return PathFinders{GetOpenedOfficeFile, GetOpenedFolderInfo}; }

void MainWindow::btn_SourceFileClick() {
  if (CtrlHeld()) {
    std::wstring opened = finders_.officeFile();
    if (!opened.empty()) {
      Window(Control(edt_SourceFile)).SetText(opened);
      return;
    }
  }
  // One document shows as it always did; several as the quoted list.
  std::vector<std::wstring> chosen = PickPaths(h_, kOfficeFileDialog);
  if (!chosen.empty()) SetSourceDocuments(chosen);
}

void MainWindow::btn_FolderPathImgExtractClick() {
  if (CtrlHeld()) {
    TOpenedFolderInfo info;
    try {
      finders_.folder(L"", false, info);
    } catch (const EngineError& e) {
      // The clipboard could not be read: the field keeps its text.
      Box(W(e.message()), L"Pelmora", MB_OK | MB_ICONERROR);
      return;
    }
    Window(Control(edt_FolderPathImgExtract)).SetText(info.FolderPath);
    return;
  }
  std::wstring chosen = PickPath(h_, kFolderDialog);
  if (!chosen.empty()) Window(Control(edt_FolderPathImgExtract)).SetText(chosen);
}

}  // namespace pelmora
