#include "office_automation.h"

#include <oleauto.h>
#include <wrl/client.h>

#include "bounded_com.h"
#include "office_windows.h"
#include "window_class.h"

using Microsoft::WRL::ComPtr;

namespace pelmora {

namespace {

// One way of reaching an application: the frame's class, the test that tells
// Microsoft from WPS (none: the class alone decides) and the identifiers to
// try in order.
struct Route {
  const wchar_t* frameClass;
  bool (*accepts)(HWND);
  const wchar_t* progIds[2];
};

struct Family {
  const wchar_t* activeMember;
  Route routes[3];
};

// Microsoft routes come first: the WPS test is made only when Microsoft's says no.
const Family kWord = {L"ActiveDocument",
                      {{L"OpusApp", IsMSWordWindow, {L"Word.Application"}},
                       {L"OpusApp", IsWPSWordWindow, {L"KWPS.Application", L"WPS.Application"}}}};
const Family kExcel = {L"ActiveWorkbook",
                       {{L"XLMAIN", IsMSExcelWindow, {L"Excel.Application"}},
                        {L"XLMAIN", IsWPSExcelWindow, {L"KET.Application", L"ET.Application"}}}};
const Family kPresentation = {
    L"ActivePresentation",
    {{L"PPTFrameClass", nullptr, {L"PowerPoint.Application"}},
     {L"PP11FrameClass", nullptr, {L"KWPP.Application", L"WPP.Application"}},
     {L"PP12FrameClass", nullptr, {L"KWPP.Application", L"WPP.Application"}}}};

struct Variant : VARIANT {
  Variant() { VariantInit(this); }
  ~Variant() { VariantClear(this); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
};

const Route* ChooseRoute(const Family& family, HWND frame) {
  std::wstring cls = WindowClassName(frame);
  for (const Route& r : family.routes) {
    if (!r.frameClass || !SameClassName(cls, r.frameClass)) continue;
    if (!r.accepts || r.accepts(frame)) return &r;
  }
  return nullptr;
}

// The first identifier that yields a running object wins; a later failure on
// that object never falls back to the next identifier.
ComPtr<IDispatch> RunningApplication(const Route& route, ComCalls& calls) {
  for (const wchar_t* progId : route.progIds) {
    if (!progId) break;
    CLSID clsid;
    if (FAILED(CLSIDFromProgID(progId, &clsid))) continue;
    ComPtr<IUnknown> running;
    if (FAILED(calls.Call([&] { return GetActiveObject(clsid, nullptr, &running); })) || !running) continue;
    ComPtr<IDispatch> app;
    if (SUCCEEDED(calls.Call([&] { return running.As(&app); })) && app) return app;
  }
  return nullptr;
}

// Late bound, by name: a property get or a method without arguments.
bool GetMember(IDispatch* object, const wchar_t* name, VARIANT* result, ComCalls& calls) {
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  LCID locale = GetThreadLocale();
  if (FAILED(calls.Call([&] { return object->GetIDsOfNames(IID_NULL, names, 1, locale, &id); }))) return false;
  DISPPARAMS noArguments = {};
  return SUCCEEDED(calls.Call([&] {
    VariantClear(result);
    return object->Invoke(id, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &noArguments, result,
                          nullptr, nullptr);
  }));
}

std::wstring ActiveFullName(IDispatch* app, const wchar_t* activeMember, ComCalls& calls) {
  Variant active;
  // No document open: Word and PowerPoint fail the call, Excel answers Nothing.
  if (!GetMember(app, activeMember, &active, calls) || active.vt != VT_DISPATCH || !active.pdispVal)
    return std::wstring();
  Variant name;
  if (!GetMember(active.pdispVal, L"FullName", &name, calls)) return std::wstring();
  if (name.vt != VT_BSTR && FAILED(VariantChangeType(&name, &name, 0, VT_BSTR)))
    return std::wstring();
  if (!name.bstrVal) return std::wstring();
  return std::wstring(name.bstrVal, SysStringLen(name.bstrVal));
}

// The window tests run here; the calls into the application run on a
// thread of their own, with their bounds (bounded_com.h).
std::wstring QueryFamily(const Family& family, HWND frame) {
  try {
    if (!IsWindowVisible(frame)) return std::wstring();
    const Route* route = ChooseRoute(family, frame);
    if (!route) return std::wstring();
    const wchar_t* activeMember = family.activeMember;
    return RunComLookUp([route, activeMember](ComCalls& calls) {
      ComPtr<IDispatch> app = RunningApplication(*route, calls);
      if (!app) return std::wstring();
      return ActiveFullName(app.Get(), activeMember, calls);
    });
  } catch (...) {
    return std::wstring();
  }
}

}  // namespace

std::wstring GetWordDocumentPath(HWND frame) { return QueryFamily(kWord, frame); }
std::wstring GetExcelWorkbookPath(HWND frame) { return QueryFamily(kExcel, frame); }
std::wstring GetPresentationPath(HWND frame) { return QueryFamily(kPresentation, frame); }

}  // namespace pelmora
