// Fake Office and WPS applications for the finder tests: peer processes with
// window trees and running automation objects, and the ProgID registrations
// that lead to them.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pelmora_test {

// Maps ProgIDs to fresh class ids in HKCR for one test and puts back what was
// there before.
class ProgIdMap {
 public:
  ProgIdMap() = default;
  ProgIdMap(const ProgIdMap&) = delete;
  ProgIdMap& operator=(const ProgIdMap&) = delete;
  ~ProgIdMap();
  // The class id text now registered for progId, new on every call.
  std::wstring Map(const std::wstring& progId);

 private:
  struct Saved {
    std::wstring progId;
    bool existed;
    std::wstring clsid;
  };
  std::vector<Saved> saved_;
};

struct PeerOptions {
  std::vector<std::wstring> frames;  // window trees, see fake_office_peer.cpp
  bool hidden = false;
  std::wstring clsid;                 // empty: no running object
  std::wstring member;                // ActiveDocument, ActiveWorkbook or ActivePresentation
  std::wstring path;
  std::wstring noDocument;            // "", "error", "nothing" or "text"
  bool hang = false;
  DWORD busyMs = 0;                   // rejects calls this long from the first
};

class OfficePeer {
 public:
  OfficePeer() = default;
  OfficePeer(const OfficePeer&) = delete;
  OfficePeer& operator=(const OfficePeer&) = delete;
  ~OfficePeer();

  testing::AssertionResult Start(const PeerOptions& options);
  void Stop();
  // The top-level window built from options.frames[i].
  HWND Frame(size_t i = 0) const { return i < frames_.size() ? frames_[i] : nullptr; }
  // Every automation call the peer's objects received, in order.
  std::vector<std::wstring> Calls() const;
  bool WasAsked() const { return !Calls().empty(); }
  HANDLE Process() const { return process_; }

 private:
  HANDLE process_ = nullptr;
  DWORD thread_ = 0;
  std::wstring log_;
  std::vector<HWND> frames_;
};

// The window marked * in a frame's tree, or null.
HWND MarkedWindow(HWND frame);
// Puts the windows at the top of the window stack, the first highest, and
// says whether they got there.
bool StackOnTop(const std::vector<HWND>& windows);
std::wstring HandleText(HWND w);

}  // namespace pelmora_test
