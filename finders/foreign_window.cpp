#include "foreign_window.h"

namespace pelmora {

namespace {

// The length message can be a little larger than the text (DBCS controls say
// so), and the text can grow between the two messages: ask again a few
// times while the buffer came back full.
const int kTextReadTries = 3;

}  // namespace

bool SendToForeignWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Not SMTO_BLOCK: while waiting, this thread still handles the messages
  // other threads and programs send to its windows, so our own window keeps
  // answering. SMTO_ABORTIFHUNG returns at once for a program the system
  // already counts as hung; SMTO_ERRORONEXIT when the other thread ends.
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(hwnd, msg, wParam, lParam, SMTO_NORMAL | SMTO_ABORTIFHUNG | SMTO_ERRORONEXIT,
                           kForeignAnswerMs, &answer)) {
    return false;
  }
  if (result) *result = static_cast<LRESULT>(answer);
  return true;
}

bool ReadForeignText(HWND hwnd, std::wstring* text) {
  text->clear();
  for (int i = 0; i < kTextReadTries; ++i) {
    LRESULT length = 0;
    if (!SendToForeignWindow(hwnd, WM_GETTEXTLENGTH, 0, 0, &length)) return false;
    if (length <= 0) return true;
    // The length is the other program's word: a lie must not size our memory.
    if (static_cast<size_t>(length) > kMaxForeignText) return false;
    std::wstring buf(static_cast<size_t>(length) + 1, L'\0');
    LRESULT copied = 0;
    if (!SendToForeignWindow(hwnd, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(&buf[0]), &copied)) return false;
    if (copied < 0) copied = 0;
    if (static_cast<size_t>(copied) >= buf.size()) copied = static_cast<LRESULT>(buf.size() - 1);
    buf.resize(static_cast<size_t>(copied));
    *text = buf;
    // A buffer that came back short of full holds the whole text.
    if (static_cast<size_t>(copied) < static_cast<size_t>(length)) return true;
    LRESULT now = 0;
    if (!SendToForeignWindow(hwnd, WM_GETTEXTLENGTH, 0, 0, &now)) return false;
    if (now <= length) return true;
    if (static_cast<size_t>(now) > kMaxForeignText) return false;
  }
  return true;
}

}  // namespace pelmora
