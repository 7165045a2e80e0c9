// The "..." buttons: which route a click takes, how its dialog is set up,
// and what confirming or cancelling leaves in the field.
#include <shobjidl.h>

#include "errors.h"
#include "fixtures.h"
#include "path_dialogs.h"
#include "window_fixture.h"

namespace pelmora::test {
namespace {

// A dialog that records how it was set up and answers Show as told, so the
// handlers run to the end without a window appearing.
struct DialogRecord {
  int created = 0;
  int shown = 0;
  HWND owner = nullptr;
  bool ownerOnTopWhenShown = false;
  bool optionsSet = false;
  FILEOPENDIALOGOPTIONS options = 0;
  std::wstring title;
  std::vector<std::pair<std::wstring, std::wstring>> types;
  int startSettings = 0;  // start folder, file name, places, default extension
  // What the user does: a path to choose, or empty to cancel.
  std::wstring answer;
};
DialogRecord g_dialog;

class RecordingDialog final : public IFileOpenDialog {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IModalWindow || iid == IID_IFileDialog || iid == IID_IFileOpenDialog) {
      *out = static_cast<IFileOpenDialog*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG r = --refs_;
    if (r == 0) delete this;
    return r;
  }
  HRESULT STDMETHODCALLTYPE Show(HWND owner) override {
    ++g_dialog.shown;
    g_dialog.owner = owner;
    g_dialog.ownerOnTopWhenShown = IsStayOnTop(owner);
    return g_dialog.answer.empty() ? HRESULT_FROM_WIN32(ERROR_CANCELLED) : S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetFileTypes(UINT n, const COMDLG_FILTERSPEC* specs) override {
    for (UINT i = 0; i < n; ++i) g_dialog.types.emplace_back(specs[i].pszName, specs[i].pszSpec);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetFileTypeIndex(UINT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetFileTypeIndex(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Advise(IFileDialogEvents*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetOptions(FILEOPENDIALOGOPTIONS fos) override {
    g_dialog.optionsSet = true;
    g_dialog.options = fos;
    return S_OK;
  }
  // Starts with the system's defaults, which the handlers must not keep.
  HRESULT STDMETHODCALLTYPE GetOptions(FILEOPENDIALOGOPTIONS* fos) override {
    *fos = g_dialog.optionsSet ? g_dialog.options : (FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST | FOS_NOCHANGEDIR);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetDefaultFolder(IShellItem*) override { return Started(); }
  HRESULT STDMETHODCALLTYPE SetFolder(IShellItem*) override { return Started(); }
  HRESULT STDMETHODCALLTYPE GetFolder(IShellItem**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetCurrentSelection(IShellItem**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetFileName(LPCWSTR) override { return Started(); }
  HRESULT STDMETHODCALLTYPE GetFileName(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetTitle(LPCWSTR t) override {
    g_dialog.title = t;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetOkButtonLabel(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetFileNameLabel(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetResult(IShellItem** item) override {
    if (g_dialog.answer.empty()) return E_UNEXPECTED;
    return SHCreateItemFromParsingName(g_dialog.answer.c_str(), nullptr, IID_IShellItem, reinterpret_cast<void**>(item));
  }
  HRESULT STDMETHODCALLTYPE AddPlace(IShellItem*, FDAP) override { return Started(); }
  HRESULT STDMETHODCALLTYPE SetDefaultExtension(LPCWSTR) override { return Started(); }
  HRESULT STDMETHODCALLTYPE Close(HRESULT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetClientGuid(REFGUID) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ClearClientData() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetFilter(IShellItemFilter*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetResults(IShellItemArray**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetSelectedItems(IShellItemArray**) override { return E_NOTIMPL; }

 private:
  HRESULT Started() {
    ++g_dialog.startSettings;
    return S_OK;
  }
  ULONG refs_ = 1;
};

HRESULT MakeRecordingDialog(IFileOpenDialog** out) {
  ++g_dialog.created;
  *out = new RecordingDialog;
  return S_OK;
}

struct FinderRecord {
  int officeCalls = 0;
  int folderCalls = 0;
  std::wstring managerName = L"unset";
  bool explorerFallback = true;
  std::wstring office;  // what the finders answer
  std::wstring folder;
  bool clipboardFails = false;
};
FinderRecord g_finders;

std::wstring FakeOfficeFinder() {
  ++g_finders.officeCalls;
  return g_finders.office;
}

void FakeFolderFinder(const std::wstring& name, bool fallback, TOpenedFolderInfo& info) {
  ++g_finders.folderCalls;
  g_finders.managerName = name;
  g_finders.explorerFallback = fallback;
  info = TOpenedFolderInfo{};
  if (g_finders.clipboardFails) throw EngineError(u"无法读取剪贴板");
  if (!g_finders.folder.empty()) {
    info.hFolderManager = GetDesktopWindow();
    info.FolderPath = g_finders.folder;
  }
}

// Holds Ctrl down in this thread's key state, as a click with Ctrl would see it.
class CtrlDown {
 public:
  explicit CtrlDown(bool on) {
    GetKeyboardState(saved_);
    BYTE keys[256];
    memcpy(keys, saved_, sizeof keys);
    keys[VK_CONTROL] = keys[VK_LCONTROL] = on ? 0x80 : 0;
    SetKeyboardState(keys);
  }
  ~CtrlDown() { SetKeyboardState(saved_); }

 private:
  BYTE saved_[256];
};

class PickerTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    g_dialog = DialogRecord{};
    g_finders = FinderRecord{};
    SetFileDialogFactory(MakeRecordingDialog);
    window.SetPathFinders(PathFinders{FakeOfficeFinder, FakeFolderFinder});
    SendMessageW(window, WM_ACTIVATE, WA_ACTIVE, 0);  // stay-on-top, as when the user clicks
  }
  void TearDown() override {
    SetFileDialogFactory(nullptr);
    MainWindowTest::TearDown();
  }
  void ClickWith(bool ctrl, int button) {
    CtrlDown keys(ctrl);
    ASSERT_EQ(GetKeyState(VK_CONTROL) < 0, ctrl);
    Click(button);
  }
  void ExpectDialogAsDesigned(const wchar_t* title, FILEOPENDIALOGOPTIONS options,
                              const std::vector<std::pair<std::wstring, std::wstring>>& types) {
    EXPECT_EQ(g_dialog.shown, 1);
    EXPECT_EQ(g_dialog.owner, window.Handle());
    EXPECT_TRUE(g_dialog.ownerOnTopWhenShown) << "the dialog is not wrapped in the stay-on-top bracket";
    EXPECT_TRUE(g_dialog.optionsSet);
    EXPECT_EQ(g_dialog.options, options);
    EXPECT_EQ(g_dialog.title, title);
    EXPECT_EQ(g_dialog.types, types);
    EXPECT_EQ(g_dialog.startSettings, 0);
  }
};

const std::vector<std::pair<std::wstring, std::wstring>> kOfficeTypes = {
    {L"受支持的文件(*.docx;*.xlsx;*.pptx;*.doc;*.xls;*.ppt;*.wps;*.et;*.dps;*.odt;*.ods;*.odp;)",
     L"*.docx;*.xlsx;*.pptx;*.doc;*.xls;*.ppt;*.wps;*.et;*.dps;*.odt;*.ods;*.odp"}};

TEST_F(PickerTest, SourceButtonRoutes) {
  TempFolder t;
  const std::wstring chosen = t / L"报告.docx";
  WriteBytes(chosen, "PK\x03\x04");
  struct Case {
    const char* name;
    bool ctrl;
    const wchar_t* found;   // what the document finder answers
    std::wstring answer;    // the dialog: a path, or empty for cancel
    int finderCalls;
    int dialogs;
    std::wstring field;
  };
  const Case cases[] = {
      {"plain click, cancelled", false, L"D:\\open.docx", L"", 0, 1, L"前值"},
      {"plain click, confirmed", false, L"D:\\open.docx", chosen, 0, 1, chosen},
      {"Ctrl, a document is open", true, L"D:\\open.docx", chosen, 1, 0, L"D:\\open.docx"},
      {"Ctrl, nothing open, cancelled", true, L"", L"", 1, 1, L"前值"},
      {"Ctrl, nothing open, confirmed", true, L"", chosen, 1, 1, chosen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_dialog = DialogRecord{};
    g_dialog.answer = c.answer;
    g_finders = FinderRecord{};
    g_finders.office = c.found;
    SetText(edt_SourceFile, L"前值");
    ClickWith(c.ctrl, btn_SourceFile);
    EXPECT_EQ(g_finders.officeCalls, c.finderCalls);
    EXPECT_EQ(g_finders.folderCalls, 0);
    EXPECT_EQ(Text(C(edt_SourceFile)), c.field);
    EXPECT_EQ(Text(C(edt_FolderPathImgExtract)), L"");
    if (c.dialogs) {
      ExpectDialogAsDesigned(L"选择 Office 文件", FOS_FILEMUSTEXIST | FOS_ALLOWMULTISELECT, kOfficeTypes);
    } else {
      EXPECT_EQ(g_dialog.created, 0);
    }
    EXPECT_TRUE(Boxes().empty());
  }
}

TEST_F(PickerTest, TargetButtonRoutes) {
  TempFolder t;
  struct Case {
    const char* name;
    bool ctrl;
    const wchar_t* found;  // what the folder finder answers
    std::wstring answer;
    int finderCalls;
    int dialogs;
    std::wstring field;
  };
  const Case cases[] = {
      {"plain click, cancelled", false, L"E:\\pics", L"", 0, 1, L"前值"},
      {"plain click, confirmed", false, L"E:\\pics", t.Path(), 0, 1, t.Path()},
      {"Ctrl, a folder is open", true, L"E:\\pics", t.Path(), 1, 0, L"E:\\pics"},
      // A failed look-up empties the field; no dialog follows.
      {"Ctrl, nothing open", true, L"", t.Path(), 1, 0, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_dialog = DialogRecord{};
    g_dialog.answer = c.answer;
    g_finders = FinderRecord{};
    g_finders.folder = c.found;
    SetText(edt_FolderPathImgExtract, L"前值");
    ClickWith(c.ctrl, btn_FolderPathImgExtract);
    EXPECT_EQ(g_finders.folderCalls, c.finderCalls);
    EXPECT_EQ(g_finders.officeCalls, 0);
    if (c.finderCalls) {
      EXPECT_EQ(g_finders.managerName, L"");
      EXPECT_FALSE(g_finders.explorerFallback);
    }
    EXPECT_EQ(Text(C(edt_FolderPathImgExtract)), c.field);
    EXPECT_EQ(Text(C(edt_SourceFile)), L"");
    if (c.dialogs) {
      ExpectDialogAsDesigned(L"图片即将提取到...", FOS_PICKFOLDERS | FOS_PATHMUSTEXIST | FOS_FORCESHOWHIDDEN, {});
    } else {
      EXPECT_EQ(g_dialog.created, 0);
    }
    EXPECT_TRUE(Boxes().empty());
  }
}

TEST_F(PickerTest, ClipboardFailureOfTheFolderLookUpIsShownAndKeepsTheField) {
  g_finders.clipboardFails = true;
  SetText(edt_FolderPathImgExtract, L"C:\\keep");
  ClickWith(true, btn_FolderPathImgExtract);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, L"无法读取剪贴板");
  EXPECT_EQ(Boxes()[0].flags, static_cast<UINT>(MB_OK | MB_ICONERROR));
  EXPECT_FALSE(Boxes()[0].ownerOnTop);
  EXPECT_TRUE(IsStayOnTop(window));
  EXPECT_EQ(Text(C(edt_FolderPathImgExtract)), L"C:\\keep");
  EXPECT_EQ(g_dialog.created, 0);
}

// The system's own dialog objects take the set-up as it is meant: the
// options read back are exactly the designed ones, none of the defaults.
TEST(PathDialogs, SystemDialogObjectsKeepExactlyTheDesignedOptions) {
  struct Case {
    const DialogSetup* setup;
    FILEOPENDIALOGOPTIONS options;
  };
  for (Case c : {Case{&kOfficeFileDialog, FOS_FILEMUSTEXIST | FOS_ALLOWMULTISELECT},
                 Case{&kFolderDialog, FOS_PICKFOLDERS | FOS_PATHMUSTEXIST | FOS_FORCESHOWHIDDEN}}) {
    SCOPED_TRACE(c.setup->title);
    IFileOpenDialog* dialog = nullptr;
    ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                              reinterpret_cast<void**>(&dialog)));
    FILEOPENDIALOGOPTIONS before = 0;
    dialog->GetOptions(&before);
    EXPECT_NE(before, c.options);  // else this case would show nothing
    EXPECT_HRESULT_SUCCEEDED(ConfigureDialog(dialog, *c.setup));
    FILEOPENDIALOGOPTIONS after = 0;
    EXPECT_HRESULT_SUCCEEDED(dialog->GetOptions(&after));
    EXPECT_EQ(after, c.options);
    dialog->Release();
  }
}

}  // namespace
}  // namespace pelmora::test
