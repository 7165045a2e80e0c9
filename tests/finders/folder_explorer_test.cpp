// Explorer folders. Wine's shell-window collection cannot list windows, so
// this process registers its own collection whose browsers report the
// Explorer windows of a peer process; the browser chain stays in this
// process, where item ID lists are not marshalled.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <memory>
#include <vector>

#include "explorer_folder.h"
#include "folder_fake_shell_members.h"
#include "folder_support.h"
#include "open_folder.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

using namespace pelmora;
using pelmora_test::Peer;
using pelmora_test::StackTopDown;

namespace {

// Reference counting shared by the fakes; the test keeps them alive.
#define FAKE_UNKNOWN                                                 \
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }      \
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }     \
  long refs_ = 1;

enum class ViewKind { PersistFolder2, PersistIDList, Neither };

class FakeView : public IShellView, public IPersistFolder2, public IPersistIDList {
 public:
  FakeView(const std::wstring& folder, ViewKind kind) : folder_(folder), kind_(kind) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IShellView || iid == IID_IOleWindow) *out = static_cast<IShellView*>(this);
    if (kind_ == ViewKind::PersistFolder2 && iid == IID_IPersistFolder2) *out = static_cast<IPersistFolder2*>(this);
    if (kind_ == ViewKind::PersistIDList && iid == IID_IPersistIDList) *out = static_cast<IPersistIDList*>(this);
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  FAKE_UNKNOWN
  FAKE_OLE_WINDOW_MEMBERS
  FAKE_SHELL_VIEW_MEMBERS
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Initialize(PCIDLIST_ABSOLUTE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetCurFolder(PIDLIST_ABSOLUTE* list) override { return Make(list); }
  HRESULT STDMETHODCALLTYPE SetIDList(PCIDLIST_ABSOLUTE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDList(PIDLIST_ABSOLUTE* list) override { return Make(list); }

 private:
  HRESULT Make(PIDLIST_ABSOLUTE* list) {
    *list = SHSimpleIDListFromPath(folder_.c_str());
    return *list ? S_OK : E_FAIL;
  }
  std::wstring folder_;
  ViewKind kind_;
};

class FakeShellBrowser : public IShellBrowser {
 public:
  explicit FakeShellBrowser(IShellView* view) : view_(view) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IShellBrowser && iid != IID_IOleWindow) return E_NOINTERFACE;
    *out = this;
    AddRef();
    return S_OK;
  }
  FAKE_UNKNOWN
  FAKE_OLE_WINDOW_MEMBERS
  FAKE_SHELL_BROWSER_MEMBERS
  HRESULT STDMETHODCALLTYPE QueryActiveShellView(IShellView** view) override {
    *view = view_;
    view_->AddRef();
    return S_OK;
  }

 private:
  IShellView* view_;
};

class FakeBrowser : public IWebBrowser2, public IServiceProvider {
 public:
  FakeBrowser(HWND hwnd, const std::wstring& folder, ViewKind kind, bool webBrowser = true)
      : hwnd_(hwnd), view_(folder, kind), shell_(&view_), web_(webBrowser) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDispatch) *out = static_cast<IWebBrowser2*>(this);
    if (web_ && (iid == IID_IWebBrowser2 || iid == IID_IWebBrowserApp || iid == IID_IWebBrowser)) *out = static_cast<IWebBrowser2*>(this);
    if (iid == IID_IServiceProvider) *out = static_cast<IServiceProvider*>(this);
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  FAKE_UNKNOWN
  FAKE_DISPATCH_MEMBERS
  FAKE_WEB_BROWSER2_MEMBERS
  HRESULT STDMETHODCALLTYPE get_HWND(SHANDLE_PTR* h) override {
    *h = reinterpret_cast<SHANDLE_PTR>(hwnd_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE QueryService(REFGUID sid, REFIID iid, void** out) override {
    *out = nullptr;
    if (sid != SID_STopLevelBrowser) return E_NOINTERFACE;
    return shell_.QueryInterface(iid, out);
  }

 private:
  HWND hwnd_;
  FakeView view_;
  FakeShellBrowser shell_;
  bool web_;
};

class FakeShellWindows : public IShellWindows, public IClassFactory {
 public:
  std::vector<std::unique_ptr<FakeBrowser>> entries;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) *out = static_cast<IClassFactory*>(this);
    if (iid == IID_IDispatch || iid == IID_IShellWindows) *out = static_cast<IShellWindows*>(this);
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  FAKE_UNKNOWN
  FAKE_DISPATCH_MEMBERS
  FAKE_SHELL_WINDOWS_MEMBERS
  HRESULT STDMETHODCALLTYPE get_Count(LONG* count) override {
    *count = static_cast<LONG>(entries.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Item(VARIANT index, IDispatch** out) override {
    *out = nullptr;
    if (index.vt != VT_I4 || index.lVal < 0 || static_cast<size_t>(index.lVal) >= entries.size()) return E_INVALIDARG;
    return entries[index.lVal]->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    return QueryInterface(iid, out);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

class ExplorerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoRegisterClassObject(CLSID_ShellWindows, static_cast<IClassFactory*>(&windows_), CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie_),
              S_OK);
  }
  void TearDown() override { CoRevokeClassObject(cookie_); }

  void Browse(HWND hwnd, const std::wstring& folder, ViewKind kind = ViewKind::PersistFolder2) {
    windows_.entries.push_back(std::make_unique<FakeBrowser>(hwnd, folder, kind));
  }
  void NotABrowser(HWND hwnd) {
    windows_.entries.push_back(std::make_unique<FakeBrowser>(hwnd, L"C:\\", ViewKind::PersistFolder2, false));
  }

  FakeShellWindows windows_;
  DWORD cookie_ = 0;
};

TEST_F(ExplorerTest, EachTopLevelWindowYieldsItsOwnFolder) {
  Peer peer({L"cab|1|one", L"cab|1|two"});
  ASSERT_TRUE(peer.started());
  Browse(peer.window(0), L"C:\\users\\文件 one");
  Browse(peer.window(1), L"D:\\second folder ก");
  TOpenedFolderInfo info;
  GetExplorerFolder(peer.window(0), info);
  EXPECT_EQ(info.hFolderManager, peer.window(0));
  EXPECT_EQ(info.FolderPath, L"C:\\users\\文件 one");
  GetExplorerFolder(peer.window(1), info);
  EXPECT_EQ(info.hFolderManager, peer.window(1));
  EXPECT_EQ(info.FolderPath, L"D:\\second folder ก");
}

TEST_F(ExplorerTest, PathLongerThan255ComesBackWhole) {
  Peer peer({L"cab|1|long"});
  ASSERT_TRUE(peer.started());
  std::wstring longPath = L"C:\\" + std::wstring(120, L'a') + L"\\" + std::wstring(134, L'b');  // 258: Wine's simple ID lists stop at 259
  ASSERT_GT(longPath.size(), 255u);
  Browse(peer.window(0), longPath);
  TOpenedFolderInfo info;
  GetExplorerFolder(peer.window(0), info);
  EXPECT_EQ(info.FolderPath, longPath);
}

struct ViewCase {
  const char* what;
  ViewKind kind;
  bool expectPath;
};

class ExplorerViewTest : public ExplorerTest, public testing::WithParamInterface<ViewCase> {};

TEST_P(ExplorerViewTest, FolderListFromEitherPersistInterface) {
  Peer peer({L"cab|1|view"});
  ASSERT_TRUE(peer.started());
  Browse(peer.window(0), L"C:\\windows", GetParam().kind);
  TOpenedFolderInfo info;
  GetExplorerFolder(peer.window(0), info);
  EXPECT_EQ(info.hFolderManager, peer.window(0));
  EXPECT_EQ(info.FolderPath, GetParam().expectPath ? L"C:\\windows" : L"");
}

INSTANTIATE_TEST_SUITE_P(Views, ExplorerViewTest,
                         testing::Values(ViewCase{"PersistFolder2", ViewKind::PersistFolder2, true},
                                         ViewCase{"PersistIDList", ViewKind::PersistIDList, true},
                                         ViewCase{"Neither", ViewKind::Neither, false}),
                         [](const testing::TestParamInfo<ViewCase>& i) { return std::string(i.param.what); });

TEST_F(ExplorerTest, EntryThatIsNoBrowserEndsTheSearch) {
  Peer peer({L"cab|1|blocked"});
  ASSERT_TRUE(peer.started());
  Browse(peer.window(0), L"C:\\windows");
  NotABrowser(nullptr);  // visited first: the highest index
  TOpenedFolderInfo info;
  GetExplorerFolder(peer.window(0), info);
  EXPECT_EQ(info.hFolderManager, peer.window(0));
  EXPECT_EQ(info.FolderPath, L"");
}

TEST_F(ExplorerTest, WrongClassOrGoneWindowReadsNothing) {
  HWND gone = nullptr;
  {
    Peer peer({L"explore|1", L"cab|1|gone"});
    ASSERT_TRUE(peer.started());
    Browse(peer.window(0), L"C:\\windows");
    TOpenedFolderInfo info;
    GetExplorerFolder(peer.window(0), info);
    EXPECT_EQ(info.hFolderManager, nullptr);
    EXPECT_EQ(info.FolderPath, L"");
    gone = peer.window(1);
  }
  Browse(gone, L"C:\\windows");
  TOpenedFolderInfo info;
  GetExplorerFolder(gone, info);
  EXPECT_EQ(info.hFolderManager, nullptr);
  EXPECT_EQ(info.FolderPath, L"");
}

TEST(ExplorerWindow, TopLevelCabinetBeforeOlderClass) {
  Peer peer({L"cab|1|cab", L"explore|1"});
  ASSERT_TRUE(peer.started());
  StackTopDown({peer.window(1), peer.window(0)});
  EXPECT_EQ(GetExplorerWindow(nullptr), peer.window(0));
  EXPECT_EQ(GetExplorerWindow(peer.window(1)), peer.window(1));
}

TEST(ExplorerWindow, HostTest) {
  Peer peer({L"host|1|地址: C:\\embedded", L"cab|1|upper", L"cab|1|lower", L"plain|1|other"});
  ASSERT_TRUE(peer.started());
  StackTopDown({peer.window(3), peer.window(0), peer.window(1), peer.window(2)});
  EXPECT_TRUE(IsExplorerHost(peer.window(0)));
  EXPECT_FALSE(IsExplorerHost(peer.window(1)));
  EXPECT_FALSE(IsExplorerHost(peer.window(2)));
  EXPECT_FALSE(IsExplorerHost(peer.window(3)));
  HWND embedded = GetExplorerWindow(peer.window(0));
  ASSERT_NE(embedded, nullptr);
  EXPECT_NE(embedded, peer.window(0));
  EXPECT_TRUE(IsExplorerHost(embedded));
}

struct BreadcrumbCase {
  const char* what;
  std::wstring text, expected;
};

class BreadcrumbTest : public testing::TestWithParam<BreadcrumbCase> {};

// The peer puts a decoy toolbar straight under the embedded view first.
TEST_P(BreadcrumbTest, EmbeddedViewFolderFromTheAddressToolbar) {
  Peer peer({L"host|1|" + GetParam().text});
  ASSERT_TRUE(peer.started());
  HWND embedded = GetExplorerWindow(peer.window(0));
  ASSERT_NE(embedded, nullptr);
  TOpenedFolderInfo info;
  GetExplorerFolder(embedded, info);
  EXPECT_EQ(info.hFolderManager, embedded);
  EXPECT_EQ(info.FolderPath, GetParam().expected);
}

const std::wstring kDeep = pelmora_test::DeepFolder(400);

INSTANTIATE_TEST_SUITE_P(
    Texts, BreadcrumbTest,
    testing::Values(BreadcrumbCase{"AfterFirstSpace", L"地址: C:\\Users\\某 人\\Pictures", L"C:\\Users\\某 人\\Pictures"},
                    BreadcrumbCase{"NoSpaceTakenWhole", L"C:\\NoSpace", L"C:\\NoSpace"},
                    BreadcrumbCase{"Empty", L"", L""},
                    BreadcrumbCase{"DeepFolderComesBackWhole", L"地址: " + kDeep, kDeep}),
    [](const testing::TestParamInfo<BreadcrumbCase>& i) { return std::string(i.param.what); });

// The walk and the entry with Explorer windows; the Z-order cases first.
TEST_F(ExplorerTest, VisualBasicLookAlikeAboveExplorerIsPassedOver) {
  Peer peer({L"thunder|1|Inventory 2003", L"cab|1|below"});
  ASSERT_TRUE(peer.started());
  StackTopDown({peer.window(0), peer.window(1)});
  Browse(peer.window(1), L"C:\\windows");
  EXPECT_EQ(GetForemostFolderManager(), peer.window(1));
  TOpenedFolderInfo info;
  GetOpenedFolderInfo(L"", false, info);
  EXPECT_EQ(info.hFolderManager, peer.window(1));
  EXPECT_EQ(info.FolderPath, L"C:\\windows");
}

TEST_F(ExplorerTest, OfTwoExplorerWindowsTheHigherIsRead) {
  Peer peer({L"cab|1|a", L"cab|1|b"});
  ASSERT_TRUE(peer.started());
  Browse(peer.window(0), L"C:\\first");
  Browse(peer.window(1), L"C:\\second");
  for (int upper : {0, 1}) {
    StackTopDown({peer.window(upper), peer.window(1 - upper)});
    TOpenedFolderInfo info;
    GetOpenedFolderInfo(L"", false, info);
    EXPECT_EQ(info.hFolderManager, peer.window(upper));
    EXPECT_EQ(info.FolderPath, upper == 0 ? L"C:\\first" : L"C:\\second");
  }
}

TEST_F(ExplorerTest, FreeCommanderAboveExplorerGivesNothing) {
  Peer peer({L"free|1", L"cab|1|below"});
  ASSERT_TRUE(peer.started());
  StackTopDown({peer.window(0), peer.window(1)});
  Browse(peer.window(1), L"C:\\windows");
  EXPECT_EQ(GetForemostFolderManager(), peer.window(0));
  TOpenedFolderInfo info;
  GetOpenedFolderInfo(L"", false, info);
  EXPECT_EQ(info.hFolderManager, nullptr);
  EXPECT_EQ(info.FolderPath, L"");
}

TEST_F(ExplorerTest, HiddenTotalCommanderAboveExplorerIsTaken) {
  Peer peer({L"tc|0|1|C:\\Hidden TC\\*.*|D:\\", L"cab|1|below"});
  ASSERT_TRUE(peer.started());
  StackTopDown({peer.window(0), peer.window(1)});
  Browse(peer.window(1), L"C:\\windows");
  TOpenedFolderInfo info;
  GetOpenedFolderInfo(L"", false, info);
  EXPECT_EQ(info.hFolderManager, peer.window(0));
  EXPECT_EQ(info.FolderPath, L"C:\\Hidden TC");
}

TEST_F(ExplorerTest, UnreadableTotalCommanderFallsBackToExplorerOnlyWhenAsked) {
  Peer peer({L"tc|1|0|C:\\x|D:\\y", L"cab|1|below"});
  ASSERT_TRUE(peer.started());
  StackTopDown({peer.window(0), peer.window(1)});
  Browse(peer.window(1), L"C:\\windows");
  TOpenedFolderInfo info;
  GetOpenedFolderInfo(L"", false, info);
  EXPECT_EQ(info.hFolderManager, nullptr);
  EXPECT_EQ(info.FolderPath, L"");
  GetOpenedFolderInfo(L"", true, info);
  EXPECT_EQ(info.hFolderManager, peer.window(1));
  EXPECT_EQ(info.FolderPath, L"C:\\windows");
}

TEST_F(ExplorerTest, ExplorerNameSearchesExplorer) {
  Peer peer({L"cab|1|only"});
  ASSERT_TRUE(peer.started());
  Browse(peer.window(0), L"C:\\windows");
  TOpenedFolderInfo info;
  GetFolderByManagerName(L"explorer", false, info);
  EXPECT_EQ(info.hFolderManager, peer.window(0));
  EXPECT_EQ(info.FolderPath, L"C:\\windows");
}

}  // namespace
