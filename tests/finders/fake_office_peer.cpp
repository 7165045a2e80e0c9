// A stand-in for a running Office or WPS application, for the finder tests.
//
//   --frame TREE      a top-level window tree, repeatable. TREE is
//                     Class[*][(child,child,...)]; the frame's caption is TREE
//                     and a window marked * gets the caption "*".
//   --hidden          leave the frames hidden
//   --clsid {GUID}    register an application object as running under GUID
//   --member NAME     the one active-document member the object knows
//   --path TEXT       the FullName of the active document
//   --no-document error|nothing|text
//                     what NAME gives with no document: Office's error,
//                     an empty object, or a text instead of an object
//   --hang            NAME never answers (a hung application)
//   --busy MS         rejects every call for MS ms from the first one, as an
//                     application with a dialog box open does
//   --log FILE        append every automation call made on the objects
//   --ready NAME      the event to set once everything is in place
// Quits on WM_QUIT posted to its thread, or by itself after two minutes.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <shellapi.h>

#include <functional>
#include <string>
#include <vector>

namespace {

std::wstring g_logPath;
bool g_logging = false;

void Log(const std::wstring& line) {
  if (!g_logging || g_logPath.empty()) return;
  std::wstring text = line + L"\n";
  int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &utf8[0], n, nullptr, nullptr);
  HANDLE f = CreateFileW(g_logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(f, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  CloseHandle(f);
}

// ---- automation objects ---------------------------------------------------

using Getter = std::function<HRESULT(VARIANT* result, EXCEPINFO* error)>;

struct Member {
  std::wstring name;
  Getter get;
};

// Late-bound only, like the applications it stands for as seen by the finder.
// Strict about the call: a property get (or method) with no arguments.
class Automation : public IDispatch {
 public:
  Automation(std::wstring role, std::vector<Member> members) : role_(std::move(role)), members_(std::move(members)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (riid == IID_IDispatch) Log(role_ + L" QueryInterface IDispatch");
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG n = InterlockedDecrement(&refs_);
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    Log(role_ + L" GetIDsOfNames " + names[0]);
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    if (count != 1) return DISP_E_UNKNOWNNAME;
    for (size_t i = 0; i < members_.size(); ++i) {
      if (CompareStringOrdinal(members_[i].name.c_str(), -1, names[0], -1, TRUE) == CSTR_EQUAL) {
        ids[0] = static_cast<DISPID>(i + 1);
        return S_OK;
      }
    }
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* error, UINT*) override {
    if (id < 1 || static_cast<size_t>(id) > members_.size()) return DISP_E_MEMBERNOTFOUND;
    const Member& m = members_[static_cast<size_t>(id - 1)];
    Log(role_ + L" Invoke " + m.name);
    if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    if (params && (params->cArgs || params->cNamedArgs)) return DISP_E_BADPARAMCOUNT;
    VARIANT scratch;
    VariantInit(&scratch);
    HRESULT hr = m.get(result ? result : &scratch, error);
    VariantClear(&scratch);
    return hr;
  }

 private:
  virtual ~Automation() { Log(role_ + L" released"); }
  LONG refs_ = 1;
  std::wstring role_;
  std::vector<Member> members_;
};

HRESULT Text(VARIANT* out, const std::wstring& s) {
  out->vt = VT_BSTR;
  out->bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
  return S_OK;
}

// ---- busy application -----------------------------------------------------

// Rejects incoming calls for a while from the first one. Office answers
// SERVERCALL_RETRYLATER; Wine takes that answer as "handled" and runs the
// call anyway (not implemented there), so under Wine the rejection is made
// with SERVERCALL_REJECTED, which it does pass back to the caller.
class BusyFilter : public IMessageFilter {
 public:
  explicit BusyFilter(DWORD busyMs) : busyMs_(busyMs) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (riid != IID_IUnknown && riid != IID_IMessageFilter) return E_NOINTERFACE;
    *out = static_cast<IMessageFilter*>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  DWORD STDMETHODCALLTYPE HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO) override {
    ULONGLONG now = GetTickCount64();
    if (!first_) first_ = now;
    if (now - first_ >= busyMs_) return SERVERCALL_ISHANDLED;
    Log(L"rejected");
    return UnderWine() ? SERVERCALL_REJECTED : SERVERCALL_RETRYLATER;
  }
  DWORD STDMETHODCALLTYPE RetryRejectedCall(HTASK, DWORD, DWORD) override { return static_cast<DWORD>(-1); }
  DWORD STDMETHODCALLTYPE MessagePending(HTASK, DWORD, DWORD) override { return PENDINGMSG_WAITDEFPROCESS; }

 private:
  static bool UnderWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
  }
  DWORD busyMs_;
  ULONGLONG first_ = 0;
};

// ---- window trees -----------------------------------------------------------

struct Node {
  std::wstring cls;
  bool marked = false;
  std::vector<Node> children;
};

bool Parse(const std::wstring& s, size_t& i, Node& n) {
  size_t start = i;
  while (i < s.size() && s[i] != L'(' && s[i] != L')' && s[i] != L',' && s[i] != L'*') ++i;
  n.cls = s.substr(start, i - start);
  if (n.cls.empty()) return false;
  if (i < s.size() && s[i] == L'*') {
    n.marked = true;
    ++i;
  }
  if (i < s.size() && s[i] == L'(') {
    do {
      ++i;
      Node child;
      if (!Parse(s, i, child)) return false;
      n.children.push_back(child);
    } while (i < s.size() && s[i] == L',');
    if (i >= s.size() || s[i] != L')') return false;
    ++i;
  }
  return true;
}

void EnsureClass(const std::wstring& name) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = name.c_str();
  RegisterClassW(&wc);  // a second spelling of a name already registered reuses it
}

// Children are put in the order written, first on top, and the order is
// checked: the finder reads child windows in Z-order.
HWND Build(const Node& n, HWND parent, const std::wstring& caption, bool& ok) {
  EnsureClass(n.cls);
  DWORD style = parent ? (WS_CHILD | WS_VISIBLE) : WS_OVERLAPPEDWINDOW;
  HWND w = CreateWindowExW(0, n.cls.c_str(), n.marked ? L"*" : caption.c_str(), style, parent ? 0 : 40,
                           parent ? 0 : 40, parent ? 60 : 320, parent ? 40 : 240, parent, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  if (!w) {
    ok = false;
    return nullptr;
  }
  std::vector<HWND> built;
  for (const Node& c : n.children) {
    HWND k = Build(c, w, L"", ok);
    if (!k) return w;
    SetWindowPos(k, built.empty() ? HWND_TOP : built.back(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    built.push_back(k);
  }
  HWND c = GetWindow(w, GW_CHILD);
  for (HWND expected : built) {
    if (c != expected) ok = false;
    c = c ? GetWindow(c, GW_HWNDNEXT) : nullptr;
  }
  if (c) ok = false;
  return w;
}

struct Options {
  std::vector<std::wstring> frames;
  bool hidden = false;
  std::wstring clsid, member, path, noDocument, ready;
  bool hang = false;
  DWORD busyMs = 0;
};

bool ReadOptions(Options& o) {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return false;
  bool ok = true;
  for (int i = 1; i < argc && ok; ++i) {
    std::wstring a = argv[i];
    auto value = [&](std::wstring& to) {
      if (i + 1 >= argc) ok = false;
      else to = argv[++i];
    };
    if (a == L"--frame") {
      std::wstring tree;
      value(tree);
      o.frames.push_back(tree);
    } else if (a == L"--hidden") o.hidden = true;
    else if (a == L"--hang") o.hang = true;
    else if (a == L"--busy") {
      std::wstring ms;
      value(ms);
      o.busyMs = static_cast<DWORD>(_wtoi(ms.c_str()));
    }
    else if (a == L"--clsid") value(o.clsid);
    else if (a == L"--member") value(o.member);
    else if (a == L"--path") value(o.path);
    else if (a == L"--no-document") value(o.noDocument);
    else if (a == L"--log") value(g_logPath);
    else if (a == L"--ready") value(o.ready);
    else ok = false;
  }
  LocalFree(argv);
  return ok;
}

IDispatch* MakeApplication(const Options& o) {
  std::wstring path = o.path, noDocument = o.noDocument;
  bool hang = o.hang;
  Getter active = [path, noDocument, hang](VARIANT* out, EXCEPINFO* error) -> HRESULT {
    if (hang) Sleep(120000);
    if (noDocument == L"error") {
      // What Word answers with no document open.
      if (error) {
        *error = EXCEPINFO();
        error->scode = static_cast<SCODE>(0x800A1098);
        error->bstrDescription = SysAllocString(L"This command is not available because no document is open.");
      }
      return DISP_E_EXCEPTION;
    }
    if (noDocument == L"nothing") {
      out->vt = VT_DISPATCH;
      out->pdispVal = nullptr;
      return S_OK;
    }
    if (noDocument == L"text") return Text(out, L"Document1");
    out->vt = VT_DISPATCH;
    out->pdispVal = new Automation(L"document", {{L"FullName", [path](VARIANT* v, EXCEPINFO*) { return Text(v, path); }},
                                                  {L"Name", [](VARIANT* v, EXCEPINFO*) { return Text(v, L"name"); }}});
    return S_OK;
  };
  return new Automation(L"application", {{o.member, active},
                                         {L"Version", [](VARIANT* v, EXCEPINFO*) { return Text(v, L"16.0"); }}});
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  Options o;
  if (!ReadOptions(o)) return 2;
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 4;

  bool ok = true;
  for (const std::wstring& tree : o.frames) {
    Node root;
    size_t i = 0;
    if (!Parse(tree, i, root) || i != tree.size()) return 2;
    HWND frame = Build(root, nullptr, tree, ok);
    if (!ok) return 3;
    if (!o.hidden) ShowWindow(frame, SW_SHOWNOACTIVATE);
  }

  BusyFilter busy(o.busyMs);
  if (o.busyMs && FAILED(CoRegisterMessageFilter(&busy, nullptr))) return 4;

  IDispatch* app = nullptr;
  DWORD cookie = 0;
  if (!o.clsid.empty()) {
    CLSID clsid;
    if (FAILED(CLSIDFromString(o.clsid.c_str(), &clsid))) return 2;
    app = MakeApplication(o);
    if (FAILED(RegisterActiveObject(app, clsid, ACTIVEOBJECT_STRONG, &cookie))) return 5;
  }
  g_logging = true;

  SetTimer(nullptr, 0, 120000, nullptr);
  if (!o.ready.empty()) {
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, o.ready.c_str());
    if (!ready) return 6;
    SetEvent(ready);
    CloseHandle(ready);
  }

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER && !msg.hwnd) break;  // orphaned by a test that died
    DispatchMessageW(&msg);
  }

  g_logging = false;
  if (app) {
    RevokeActiveObject(cookie, nullptr);
    app->Release();
  }
  if (o.busyMs) CoRegisterMessageFilter(nullptr, nullptr);
  CoUninitialize();
  return 0;
}
