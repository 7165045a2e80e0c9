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
#include "job/source_list.h"
#include "wide.h"

namespace pelmora {
namespace {

enum class DropTarget { SourceEdit, TargetEdit, Other };

enum class DropAction {
  Nothing,
  TellExtensionIsWrong,     // M3
  TakeAsSource,             // M2 when the document check refuses it
  AskOrTakeAsSource,        // the pop-up menu when the source already names a document
  SetTargetToPath,
  SetTargetToFolderPart,
  SetSourceToPath,          // a folder: the job takes every document in it
};

// Rows: what the item is, in DroppedKind's order; columns: where it was
// dropped, in DropTarget's order.
const DropAction kDropActions[4][3] = {
    /* nothing usable */ {DropAction::Nothing, DropAction::Nothing, DropAction::Nothing},
    /* folder         */ {DropAction::SetSourceToPath, DropAction::SetTargetToPath, DropAction::SetTargetToPath},
    /* Office-named   */ {DropAction::TakeAsSource, DropAction::SetTargetToFolderPart, DropAction::AskOrTakeAsSource},
    /* other file     */ {DropAction::TellExtensionIsWrong, DropAction::SetTargetToFolderPart, DropAction::SetTargetToFolderPart},
};

const wchar_t kDropBoxCaption[] = L"不受支持的文件";
const wchar_t kNotARealDocument[] =
    L"当前拖拽的第一个文件不是真正的 Office、WPS 或 OpenDocument 文档\r或者正被其它程序使用\r不能作为待处理的 Office 文件";
const wchar_t kExtensionIsWrong[] = L"当前拖拽的第一个文件不是受支持的文档\r支持 Office、WPS 和 OpenDocument 文档\r不能作为待处理的 Office 文件";

// The item a dropped path stands for: a shortcut is followed once, and a
// shortcut to a shortcut leaves the inner one as the item.
std::wstring FollowedItem(const std::wstring& path) {
  if (HasShortcutExtension(path) && IsExistingFile(path)) return GetShortcutTarget(path);
  return path;
}

// Whether the source field names a document already: one path, or a list.
bool NamesDocument(const std::wstring& sourceText) {
  for (const std::u16string& p : ParseSourceList(U(sourceText)))
    if (HasOfficeExtension(TrimControlAndBlank(p))) return true;
  return false;
}

}  // namespace

std::vector<std::wstring> MainWindow::DroppedDocuments(HDROP drop, UINT count) {
  std::vector<std::wstring> documents;
  for (UINT i = 0; i < count; ++i) {
    const std::wstring item = FollowedItem(DroppedFileAt(drop, i));
    if (!item.empty() && ClassifyDroppedItem(item) == DroppedKind::OfficeNamed) documents.push_back(item);
  }
  // One document among other things is the single document's drop, as before.
  if (documents.size() < 2) documents.clear();
  return documents;
}

void MainWindow::SetSourceDocuments(const std::vector<std::wstring>& documents) {
  std::vector<std::u16string> paths;
  for (const std::wstring& d : documents) paths.push_back(U(d));
  Window(Control(edt_SourceFile)).SetText(W(FormatSourceList(paths)));
}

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
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  droppedDocuments_ = count > 1 ? DroppedDocuments(drop, count) : std::vector<std::wstring>();
  DragFinish(drop);

  DroppedFilePath = FollowedItem(DroppedFilePath);
  if (DroppedFilePath.empty() && droppedDocuments_.empty()) return;

  const std::wstring path = DroppedFilePath;
  DropAction action = kDropActions[static_cast<int>(ClassifyDroppedItem(path))][static_cast<int>(target)];
  // Several documents go to the source field wherever one would.
  if (!droppedDocuments_.empty() && (target == DropTarget::SourceEdit || action == DropAction::TakeAsSource))
    action = DropAction::TakeAsSource;
  switch (action) {
    case DropAction::Nothing: break;
    case DropAction::TellExtensionIsWrong: DropBox(kExtensionIsWrong); break;
    case DropAction::SetSourceToPath: Window(Control(edt_SourceFile)).SetText(path); break;
    case DropAction::SetTargetToPath: Window(Control(edt_FolderPathImgExtract)).SetText(path); break;
    case DropAction::SetTargetToFolderPart: Window(Control(edt_FolderPathImgExtract)).SetText(FolderPartOf(path)); break;
    case DropAction::AskOrTakeAsSource:
      if (NamesDocument(Window(Control(edt_SourceFile)).Text())) {
        // The menu's items read the path later: keep it.
        ShowPopupMenu(h_, PopupMenu, PointerPosition());
        return;
      }
      [[fallthrough]];
    case DropAction::TakeAsSource:
      if (!droppedDocuments_.empty())
        SetSourceDocuments(droppedDocuments_);
      else
        TakeDroppedFileAsSource(path);
      break;
  }
  DroppedFilePath.clear();
  droppedDocuments_.clear();
}

void MainWindow::mni_AsOfficeFileToExtractClick() {
  if (!droppedDocuments_.empty())
    SetSourceDocuments(droppedDocuments_);
  else
    TakeDroppedFileAsSource(DroppedFilePath);
}

void MainWindow::mni_AsFolderSaveImgsClick() {
  Window(Control(edt_FolderPathImgExtract)).SetText(FolderPartOf(DroppedFilePath));
}

}  // namespace pelmora
