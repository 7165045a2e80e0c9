// Automation calls into other programs (Office, WPS), which may be busy with
// a dialog box or hung: a call rejected as busy is retried for a while, a
// call that gets no answer is given up, and the caller is never held up
// longer than that.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

namespace pelmora {

// How long calls rejected as busy are retried, from the first rejection.
const DWORD kComBusyRetryMs = 3000;
// How long one call may go unanswered before it is given up.
const DWORD kComNoAnswerMs = 5000;

struct ComLookUpState;

// Makes the calls of one look-up; handed to it on its own thread.
class ComCalls {
 public:
  explicit ComCalls(std::shared_ptr<ComLookUpState> state) : state_(std::move(state)) {}
  // Makes one call into the other program. A rejection (the program is
  // busy) is retried while the busy time lasts; E_ABORT once the look-up has
  // been given up by its caller.
  HRESULT Call(const std::function<HRESULT()>& call);

 private:
  std::shared_ptr<ComLookUpState> state_;
};

// Runs lookUp on a thread of its own, in a single-threaded apartment of its
// own with a message filter registered for the look-up, and waits for it
// while handling the messages other threads and programs send to this
// thread's windows. Empty when one of its calls went unanswered past
// kComNoAnswerMs: the thread is then left to end when that call does.
std::wstring RunComLookUp(std::function<std::wstring(ComCalls&)> lookUp);

}  // namespace pelmora
