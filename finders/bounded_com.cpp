#include "bounded_com.h"

#include <objbase.h>

#include <atomic>
#include <thread>

namespace pelmora {

// Shared by the caller and the look-up's thread; whichever ends last frees it.
struct ComLookUpState {
  ComLookUpState() : lastProgress(GetTickCount64()) {}
  ~ComLookUpState() {
    if (done) CloseHandle(done);
  }
  ComLookUpState(const ComLookUpState&) = delete;
  ComLookUpState& operator=(const ComLookUpState&) = delete;

  // True while rejected calls may still be retried; the first rejection
  // starts the clock. Used on the look-up's thread only.
  bool MayRetryBusy() {
    ULONGLONG now = GetTickCount64();
    if (busySince == 0) busySince = now;
    return now - busySince < kComBusyRetryMs;
  }

  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // When a call last began or ended: the caller measures the silence from it.
  std::atomic<ULONGLONG> lastProgress;
  std::atomic<bool> abandoned{false};
  ULONGLONG busySince = 0;
  std::wstring result;  // written before done is set
};

namespace {

// The pause before a rejected call is made again.
const DWORD kBusyPauseMs = 100;
// A thread timer wakes the wait inside a call now and then, so the filter is
// asked about it even when no other message arrives.
const UINT kFilterTickMs = 100;
// The filter cancels an unanswered call itself; the caller gives it this
// much longer before it leaves the thread behind.
const DWORD kCancelGraceMs = 500;
// How often the caller looks at the clock while it waits.
const DWORD kWaitSliceMs = 50;

bool IsBusyRejection(HRESULT hr) { return hr == RPC_E_CALL_REJECTED || hr == RPC_E_SERVERCALL_RETRYLATER; }

// The message filter a single-threaded client of Office registers: COM asks
// it what to do with a call the application rejects because it is busy
// (retry after a pause, within the busy time) and, while a call waits for
// its answer, whether to go on waiting (not past kComNoAnswerMs).
class BusyFilter : public IMessageFilter {
 public:
  explicit BusyFilter(std::shared_ptr<ComLookUpState> state) : state_(std::move(state)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IMessageFilter) {
      *out = static_cast<IMessageFilter*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG n = InterlockedDecrement(&refs_);
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }

  // Nothing calls into this apartment.
  DWORD STDMETHODCALLTYPE HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO) override {
    return SERVERCALL_ISHANDLED;
  }
  DWORD STDMETHODCALLTYPE RetryRejectedCall(HTASK, DWORD, DWORD) override {
    state_->lastProgress = GetTickCount64();
    return state_->MayRetryBusy() ? kBusyPauseMs : static_cast<DWORD>(-1);
  }
  DWORD STDMETHODCALLTYPE MessagePending(HTASK, DWORD waitedMs, DWORD) override {
    return waitedMs >= kComNoAnswerMs ? PENDINGMSG_CANCELCALL : PENDINGMSG_WAITDEFPROCESS;
  }

 private:
  virtual ~BusyFilter() = default;
  LONG refs_ = 1;
  std::shared_ptr<ComLookUpState> state_;
};

void RunInOwnApartment(const std::shared_ptr<ComLookUpState>& state,
                       const std::function<std::wstring(ComCalls&)>& lookUp, LCID callerLocale) {
  // Names are looked up in the caller's locale, as if it made the calls.
  SetThreadLocale(callerLocale);
  std::wstring result;
  if (SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    auto* filter = new BusyFilter(state);
    IMessageFilter* previous = nullptr;
    bool registered = SUCCEEDED(CoRegisterMessageFilter(filter, &previous));
    UINT_PTR tick = SetTimer(nullptr, 0, kFilterTickMs, nullptr);
    try {
      ComCalls calls(state);
      result = lookUp(calls);
    } catch (...) {
      result.clear();
    }
    if (tick) KillTimer(nullptr, tick);
    if (registered) {
      IMessageFilter* ours = nullptr;
      CoRegisterMessageFilter(previous, &ours);
      if (ours) ours->Release();
      if (previous) previous->Release();
    }
    filter->Release();
    CoUninitialize();
  }
  state->result = result;
  SetEvent(state->done);
}

}  // namespace

HRESULT ComCalls::Call(const std::function<HRESULT()>& call) {
  for (;;) {
    if (state_->abandoned) return E_ABORT;
    state_->lastProgress = GetTickCount64();
    HRESULT hr = call();
    state_->lastProgress = GetTickCount64();
    // Where COM hands a rejection to the filter, the filter has retried and
    // the busy time is used up; where it reports the rejection as the call's
    // result, the retries are made here, against the same clock.
    if (!IsBusyRejection(hr) || !state_->MayRetryBusy()) return hr;
    Sleep(kBusyPauseMs);
  }
}

std::wstring RunComLookUp(std::function<std::wstring(ComCalls&)> lookUp) {
  auto state = std::make_shared<ComLookUpState>();
  if (!state->done) return std::wstring();
  try {
    LCID locale = GetThreadLocale();
    std::thread([state, lookUp, locale] { RunInOwnApartment(state, lookUp, locale); }).detach();
  } catch (...) {
    return std::wstring();
  }
  // Only messages sent to this thread are handled while it waits, as inside
  // a sent message that has no answer yet: our window answers other programs
  // and threads, and no click can start something else meanwhile.
  for (;;) {
    DWORD r = MsgWaitForMultipleObjectsEx(1, &state->done, kWaitSliceMs, QS_SENDMESSAGE, 0);
    if (r == WAIT_OBJECT_0) return state->result;
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    ULONGLONG last = state->lastProgress;  // read before the clock: never later than it
    if (GetTickCount64() - last > kComNoAnswerMs + kCancelGraceMs) {
      state->abandoned = true;
      return std::wstring();
    }
  }
}

}  // namespace pelmora
