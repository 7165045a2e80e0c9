// Files, folders and shortcuts dropped on the window: what the first item
// is and where it lands decide which path field it fills.
#include "dropped_item.h"
#include "main_window.h"
#include "main_window_ids.h"
#include "documents/office_file.h"
#include "pointer.h"
#include "popup_menu.h"
#include "shortcut.h"
#include "text/text.h"
#include "wide.h"

namespace pelmora {
namespace {

enum class DropTarget { SourceEdit, TargetEdit, Other };

enum class DropAction {
  Nothing,
  TellFolderIsNoDocument,   // M1
  TellExtensionIsWrong,     // M3
  TakeAsSource,             // M2 when the document check refuses it
  AskOrTakeAsSource,        // the pop-up menu when the source already names a document
  SetTargetToPath,
  SetTargetToFolderPart,
};

// Rows: what the item is, in DroppedKind's order; columns: where it was
// dropped, in DropTarget's order.
const DropAction kDropActions[4][3] = {
    /* nothing usable */ {DropAction::Nothing, DropAction::Nothing, DropAction::Nothing},
    /* folder         */ {DropAction::TellFolderIsNoDocument, DropAction::SetTargetToPath, DropAction::SetTargetToPath},
    /* Office-named   */ {DropAction::TakeAsSource, DropAction::SetTargetToFolderPart, DropAction::AskOrTakeAsSource},
    /* other file     */ {DropAction::TellExtensionIsWrong, DropAction::SetTargetToFolderPart, DropAction::SetTargetToFolderPart},
};

const wchar_t kDropBoxCaption[] = L"不受支持的文件";
const wchar_t kFolderIsNoDocument[] = L"当前拖拽的第一个条目是文件夹\r不是受支持的 Office 文件\r不能作为待处理的 Office 文件";
const wchar_t kNotARealDocument[] =
    L"当前拖拽的第一个文件不是真正的 Office、WPS 或 OpenDocument 文档\r或者正被其它程序使用\r不能作为待处理的 Office 文件";
const wchar_t kExtensionIsWrong[] = L"当前拖拽的第一个文件不是受支持的文档\r支持 Office、WPS 和 OpenDocument 文档\r不能作为待处理的 Office 文件";

}  // namespace

void MainWindow::DropBox(const wchar_t* text) { Box(text, kDropBoxCaption, MB_OK | MB_ICONWARNING); }

void MainWindow::TakeDroppedFileAsSource(const std::wstring& path) {
  // The long form lets the check reach documents with paths past MAX_PATH.
  std::wstring longForm = LongFormPath(path);
  if (!longForm.empty() && IsOfficeFile(U(longForm)))
    Window(Control(edt_SourceFile)).SetText(path);
  else
    DropBox(kNotARealDocument);
}

void MainWindow::WMDropFiles(HDROP drop) {
  // The window under the pointer; a disabled edit takes no input, so the
  // system passes it by and the drop counts as one on the form.
  HWND under = WindowFromPoint(PointerPosition());
  DropTarget target = DropTarget::Other;
  if (under && IsWindowEnabled(under) && IsWindowVisible(under)) {
    if (under == Control(edt_SourceFile)) target = DropTarget::SourceEdit;
    if (under == Control(edt_FolderPathImgExtract)) target = DropTarget::TargetEdit;
  }

  DroppedFilePath = DroppedFileAt(drop, 0);
  DragFinish(drop);

  // Followed once: a shortcut to a shortcut leaves the inner one as the item.
  if (HasShortcutExtension(DroppedFilePath) && IsExistingFile(DroppedFilePath))
    DroppedFilePath = GetShortcutTarget(DroppedFilePath);
  if (DroppedFilePath.empty()) return;

  const std::wstring path = DroppedFilePath;
  switch (kDropActions[static_cast<int>(ClassifyDroppedItem(path))][static_cast<int>(target)]) {
    case DropAction::Nothing: break;
    case DropAction::TellFolderIsNoDocument: DropBox(kFolderIsNoDocument); break;
    case DropAction::TellExtensionIsWrong: DropBox(kExtensionIsWrong); break;
    case DropAction::SetTargetToPath: Window(Control(edt_FolderPathImgExtract)).SetText(path); break;
    case DropAction::SetTargetToFolderPart: Window(Control(edt_FolderPathImgExtract)).SetText(FolderPartOf(path)); break;
    case DropAction::AskOrTakeAsSource:
      if (HasOfficeExtension(TrimControlAndBlank(U(Window(Control(edt_SourceFile)).Text())))) {
        // The menu's items read the path later: keep it.
        ShowPopupMenu(h_, PopupMenu, PointerPosition());
        return;
      }
      TakeDroppedFileAsSource(path);
      break;
    case DropAction::TakeAsSource: TakeDroppedFileAsSource(path); break;
  }
  DroppedFilePath.clear();
}

void MainWindow::mni_AsOfficeFileToExtractClick() { TakeDroppedFileAsSource(DroppedFilePath); }

void MainWindow::mni_AsFolderSaveImgsClick() {
  Window(Control(edt_FolderPathImgExtract)).SetText(FolderPartOf(DroppedFilePath));
}

}  // namespace pelmora
