// Not-implemented bodies for the interface members the Explorer reader never
// calls, so the fakes in folder_explorer_test.cpp spell out only the few it
// does. Written from the members of the Windows SDK headers.
#pragma once
#include <windows.h>
#include <exdisp.h>
#include <shlobj.h>

#define FAKE_DISPATCH_MEMBERS \
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *pctinfo) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo **ppTInfo) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR *rgszNames, UINT cNames, LCID lcid, DISPID *rgDispId) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS *pDispParams, VARIANT *pVarResult, EXCEPINFO *pExcepInfo, UINT *puArgErr) override { return E_NOTIMPL; }

#define FAKE_WEB_BROWSER2_MEMBERS \
  HRESULT STDMETHODCALLTYPE GoBack() override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE GoForward() override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE GoHome() override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE GoSearch() override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE Navigate(BSTR URL, VARIANT *Flags, VARIANT *TargetFrameName, VARIANT *PostData, VARIANT *Headers) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE Refresh() override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE Refresh2(VARIANT *Level) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE Stop() override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE get_Application(IDispatch **ppDisp) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE get_Parent(IDispatch **ppDisp) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE get_Container(IDispatch **ppDisp) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE get_Document(IDispatch **ppDisp) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE get_TopLevelContainer(VARIANT_BOOL *pBool) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE get_Type(BSTR *Type) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE get_Left(LONG *pl) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE put_Left(LONG Left) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE get_Top(LONG *pl) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE put_Top(LONG Top) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE get_Width(LONG *pl) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE put_Width(LONG Width) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE get_Height(LONG *pl) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE put_Height(LONG Height) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE get_LocationName(BSTR *LocationName) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE get_LocationURL(BSTR *LocationURL) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE get_Busy(VARIANT_BOOL *pBool) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE Quit() override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE ClientToWindow(int *pcx, int *pcy) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE PutProperty(BSTR Property, VARIANT vtValue) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE GetProperty(BSTR Property, VARIANT *pvtValue) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE get_Name(BSTR *Name) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE get_FullName(BSTR *FullName) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE get_Path(BSTR *Path) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE get_Visible(VARIANT_BOOL *pBool) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE put_Visible(VARIANT_BOOL Value) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE get_StatusBar(VARIANT_BOOL *pBool) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE put_StatusBar(VARIANT_BOOL Value) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE get_StatusText(BSTR *StatusText) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE put_StatusText(BSTR StatusText) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE get_ToolBar(int *Value) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE put_ToolBar(int Value) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE get_MenuBar(VARIANT_BOOL *Value) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE put_MenuBar(VARIANT_BOOL Value) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE get_FullScreen(VARIANT_BOOL *pbFullScreen) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE put_FullScreen(VARIANT_BOOL bFullScreen) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE Navigate2(VARIANT *URL, VARIANT *Flags, VARIANT *TargetFrameName, VARIANT *PostData, VARIANT *Headers) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE QueryStatusWB(OLECMDID cmdID, OLECMDF *pcmdf) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE ExecWB(OLECMDID cmdID, OLECMDEXECOPT cmdexecopt, VARIANT *pvaIn, VARIANT *pvaOut) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE ShowBrowserBar(VARIANT *pvaClsid, VARIANT *pvarShow, VARIANT *pvarSize) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE get_ReadyState(READYSTATE *plReadyState) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE get_Offline(VARIANT_BOOL *pbOffline) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE put_Offline(VARIANT_BOOL bOffline) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE get_Silent(VARIANT_BOOL *pbSilent) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE put_Silent(VARIANT_BOOL bSilent) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE get_RegisterAsBrowser(VARIANT_BOOL *pbRegister) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE put_RegisterAsBrowser(VARIANT_BOOL bRegister) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE get_RegisterAsDropTarget(VARIANT_BOOL *pbRegister) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE put_RegisterAsDropTarget(VARIANT_BOOL bRegister) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE get_TheaterMode(VARIANT_BOOL *pbRegister) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE put_TheaterMode(VARIANT_BOOL bRegister) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE get_AddressBar(VARIANT_BOOL *Value) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE put_AddressBar(VARIANT_BOOL Value) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE get_Resizable(VARIANT_BOOL *Value) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE put_Resizable(VARIANT_BOOL Value) override { return E_NOTIMPL; }

#define FAKE_SHELL_WINDOWS_MEMBERS \
  HRESULT STDMETHODCALLTYPE _NewEnum(IUnknown **ppunk) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE Register(IDispatch *pid, LONG hWnd, int swClass, LONG *plCookie) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE RegisterPending(LONG lThreadId, VARIANT *pvarloc, VARIANT *pvarlocRoot, int swClass, LONG *plCookie) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE Revoke(LONG lCookie) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE OnNavigate(LONG lCookie, VARIANT *pvarLoc) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE OnActivated(LONG lCookie, VARIANT_BOOL fActive) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE FindWindowSW(VARIANT *pvarLoc, VARIANT *pvarLocRoot, int swClass, LONG *phwnd, int swfwOptions, IDispatch **ppdispOut) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE OnCreated(LONG lCookie, IUnknown *punk) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE ProcessAttachDetach(VARIANT_BOOL fAttach) override { return E_NOTIMPL; }

#define FAKE_OLE_WINDOW_MEMBERS \
  HRESULT STDMETHODCALLTYPE GetWindow(HWND *phwnd) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(WINBOOL fEnterMode) override { return E_NOTIMPL; }

#define FAKE_SHELL_BROWSER_MEMBERS \
  HRESULT STDMETHODCALLTYPE InsertMenusSB(HMENU hmenuShared, LPOLEMENUGROUPWIDTHS lpMenuWidths) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE SetMenuSB(HMENU hmenuShared, HOLEMENU holemenuRes, HWND hwndActiveObject) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE RemoveMenusSB(HMENU hmenuShared) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE SetStatusTextSB(LPCWSTR pszStatusText) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE EnableModelessSB(WINBOOL fEnable) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE TranslateAcceleratorSB(MSG *pmsg, WORD wID) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE BrowseObject(PCUIDLIST_RELATIVE pidl, UINT wFlags) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE GetViewStateStream(DWORD grfMode, IStream **ppStrm) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE GetControlWindow(UINT id, HWND *phwnd) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE SendControlMsg(UINT id, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT *pret) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE OnViewWindowActive(IShellView *pshv) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE SetToolbarItems(LPTBBUTTONSB lpButtons, UINT nButtons, UINT uFlags) override { return E_NOTIMPL; }

#define FAKE_SHELL_VIEW_MEMBERS \
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG *pmsg) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE EnableModeless(WINBOOL fEnable) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE UIActivate(UINT uState) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE Refresh() override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE CreateViewWindow(IShellView *psvPrevious, LPCFOLDERSETTINGS pfs, IShellBrowser *psb, RECT *prcView, HWND *phWnd) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE DestroyViewWindow() override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE GetCurrentInfo(LPFOLDERSETTINGS pfs) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE AddPropertySheetPages(DWORD dwReserved, LPFNSVADDPROPSHEETPAGE pfn, LPARAM lparam) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE SaveViewState() override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE SelectItem(PCUITEMID_CHILD pidlItem, SVSIF uFlags) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE GetItemObject(UINT uItem, REFIID riid, void **ppv) override { return E_NOTIMPL; }
