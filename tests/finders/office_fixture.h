// Set-up shared by the automation and finder tests: ProgIDs mapped for the
// test only, and the peers started by it, stopped before the mapping goes.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "office_peer.h"

namespace pelmora_test {

#define BOSA L"bosa_sdm_Microsoft Office Word 11.0"

// Frames that each test of the classification accepts.
constexpr const wchar_t* kMSWordFrame = L"OpusApp(MsoWorkPane,_WwF(_WwB(_WwG)))";
constexpr const wchar_t* kWPSWordFrame = L"OpusApp(" BOSA L"," BOSA L",_WwF)";
constexpr const wchar_t* kMSExcelFrame = L"XLMAIN(EXCEL<,XLDESK(Excel@),MsoWorkPane)";
constexpr const wchar_t* kWPSExcelFrame = L"XLMAIN(EXCEL<,XLDESK(EXCEL7,EXCEL7))";
// Accepted by both Word tests.
constexpr const wchar_t* kBothWordFrame = L"OpusApp(MsoWorkPane," BOSA L"," BOSA L",_WwF(_WwB(_WwG)))";

class OfficeTest : public testing::Test {
 protected:
  // A peer with one frame (none when frame is null), running under a fresh
  // class id mapped from progId (no object when progId is null). Null on failure.
  OfficePeer* Run(const wchar_t* frame, const wchar_t* progId, const wchar_t* member, const std::wstring& path,
                  const wchar_t* noDocument = L"", bool hidden = false, bool hang = false, DWORD busyMs = 0) {
    PeerOptions o;
    if (frame) o.frames.push_back(frame);
    if (progId) {
      o.clsid = progIds_.Map(progId);
      o.member = member;
      o.path = path;
      o.noDocument = noDocument;
    }
    o.hidden = hidden;
    o.hang = hang;
    o.busyMs = busyMs;
    peers_.push_back(std::make_unique<OfficePeer>());
    testing::AssertionResult started = peers_.back()->Start(o);
    if (!started) {
      ADD_FAILURE() << started.message();
      return nullptr;
    }
    return peers_.back().get();
  }

  ProgIdMap progIds_;
  std::vector<std::unique_ptr<OfficePeer>> peers_;
};

}  // namespace pelmora_test
