// The document path read through automation from fake running applications.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "bounded_com.h"
#include "office_automation.h"
#include "office_fixture.h"

using namespace pelmora;
using namespace pelmora_test;

namespace {

const wchar_t kPath[] = L"C:\\资料\\季度报告 Ünïcode №1.docx";

using Query = std::wstring (*)(HWND);

bool Contains(const std::vector<std::wstring>& calls, const std::wstring& call) {
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

using OfficeAutomationTest = OfficeTest;

enum Outcome { kAnswers, kEmptyAfterAsking, kEmptyUnasked };

struct RouteCase {
  const char* name;
  Query query;
  const wchar_t* frame;
  const wchar_t* progId;  // the one the peer runs under
  const wchar_t* member;  // the one it knows
  Outcome outcome;
};

TEST_F(OfficeAutomationTest, FrameChoosesTheApplicationAsked) {
  const RouteCase cases[] = {
      {"Word", GetWordDocumentPath, kMSWordFrame, L"Word.Application", L"ActiveDocument", kAnswers},
      {"WPS Writer", GetWordDocumentPath, kWPSWordFrame, L"KWPS.Application", L"ActiveDocument", kAnswers},
      {"older WPS Writer", GetWordDocumentPath, kWPSWordFrame, L"WPS.Application", L"ActiveDocument", kAnswers},
      {"Microsoft test first", GetWordDocumentPath, kBothWordFrame, L"Word.Application", L"ActiveDocument", kAnswers},
      {"Excel", GetExcelWorkbookPath, kMSExcelFrame, L"Excel.Application", L"ActiveWorkbook", kAnswers},
      {"WPS Spreadsheets", GetExcelWorkbookPath, kWPSExcelFrame, L"KET.Application", L"ActiveWorkbook", kAnswers},
      {"older WPS Spreadsheets", GetExcelWorkbookPath, kWPSExcelFrame, L"ET.Application", L"ActiveWorkbook", kAnswers},
      {"PowerPoint", GetPresentationPath, L"PPTFrameClass", L"PowerPoint.Application", L"ActivePresentation", kAnswers},
      {"WPS Presentation", GetPresentationPath, L"PP11FrameClass", L"KWPP.Application", L"ActivePresentation", kAnswers},
      {"older WPS Presentation", GetPresentationPath, L"PP11FrameClass", L"WPP.Application", L"ActivePresentation", kAnswers},
      {"PP12 frame, no child test", GetPresentationPath, L"PP12FrameClass", L"KWPP.Application", L"ActivePresentation", kAnswers},
      {"PP12 frame with children", GetPresentationPath, L"PP12FrameClass(MDIClient(mdiClass))", L"WPP.Application", L"ActivePresentation", kAnswers},
      {"class case ignored", GetPresentationPath, L"pptframeclass", L"PowerPoint.Application", L"ActivePresentation", kAnswers},
      // The Microsoft test saying yes rules out WPS, and the other way round.
      {"Word frame, WPS running", GetWordDocumentPath, kMSWordFrame, L"KWPS.Application", L"ActiveDocument", kEmptyUnasked},
      {"WPS frame, Word running", GetWordDocumentPath, kWPSWordFrame, L"Word.Application", L"ActiveDocument", kEmptyUnasked},
      {"frame of both, WPS running", GetWordDocumentPath, kBothWordFrame, L"KWPS.Application", L"ActiveDocument", kEmptyUnasked},
      {"Excel frame, WPS running", GetExcelWorkbookPath, kMSExcelFrame, L"KET.Application", L"ActiveWorkbook", kEmptyUnasked},
      {"WPS frame, Excel running", GetExcelWorkbookPath, kWPSExcelFrame, L"Excel.Application", L"ActiveWorkbook", kEmptyUnasked},
      {"PowerPoint frame, WPS running", GetPresentationPath, L"PPTFrameClass", L"KWPP.Application", L"ActivePresentation", kEmptyUnasked},
      {"WPS frame, PowerPoint running", GetPresentationPath, L"PP11FrameClass", L"PowerPoint.Application", L"ActivePresentation", kEmptyUnasked},
      // No test accepts the frame, or the class is not the query's.
      {"unrecognised Word frame", GetWordDocumentPath, L"OpusApp(Other)", L"Word.Application", L"ActiveDocument", kEmptyUnasked},
      {"unrecognised Word frame, WPS", GetWordDocumentPath, L"OpusApp(Other)", L"KWPS.Application", L"ActiveDocument", kEmptyUnasked},
      {"unrecognised Excel frame", GetExcelWorkbookPath, L"XLMAIN(Other)", L"Excel.Application", L"ActiveWorkbook", kEmptyUnasked},
      {"Excel frame to Word query", GetWordDocumentPath, kMSExcelFrame, L"Word.Application", L"ActiveDocument", kEmptyUnasked},
      {"Word frame to presentation query", GetPresentationPath, kMSWordFrame, L"PowerPoint.Application", L"ActivePresentation", kEmptyUnasked},
      {"other class", GetPresentationPath, L"PPTFrameClassX", L"PowerPoint.Application", L"ActivePresentation", kEmptyUnasked},
      // The application does not know the member asked for.
      {"member unknown", GetWordDocumentPath, kMSWordFrame, L"Word.Application", L"ActiveWorkbook", kEmptyAfterAsking},
  };
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.name);
    OfficePeer* peer = Run(c.frame, c.progId, c.member, kPath);
    ASSERT_TRUE(peer);
    std::wstring got = c.query(peer->Frame());
    std::vector<std::wstring> calls = peer->Calls();
    switch (c.outcome) {
      case kAnswers:
        EXPECT_EQ(got, kPath);
        EXPECT_TRUE(Contains(calls, std::wstring(L"application Invoke ") + c.member));
        EXPECT_TRUE(Contains(calls, L"document Invoke FullName"));
        break;
      case kEmptyAfterAsking:
        EXPECT_EQ(got, L"");
        EXPECT_FALSE(calls.empty());
        break;
      case kEmptyUnasked:
        EXPECT_EQ(got, L"");
        EXPECT_TRUE(calls.empty()) << calls.size() << " calls";
        break;
    }
    peer->Stop();
  }
}

TEST_F(OfficeAutomationTest, DocumentObjectIsReleased) {
  OfficePeer* peer = Run(kMSWordFrame, L"Word.Application", L"ActiveDocument", kPath);
  ASSERT_TRUE(peer);
  ASSERT_EQ(GetWordDocumentPath(peer->Frame()), kPath);
  // The last release reaches the peer once the proxy goes; allow it a moment.
  DWORD start = GetTickCount();
  while (!Contains(peer->Calls(), L"document released") && GetTickCount() - start < 5000) Sleep(50);
  EXPECT_TRUE(Contains(peer->Calls(), L"document released"));
}

TEST_F(OfficeAutomationTest, NoDocumentOpenGivesEmpty) {
  struct Case {
    const char* name;
    Query query;
    const wchar_t* frame;
    const wchar_t* progId;
    const wchar_t* member;
    const wchar_t* answer;
  } cases[] = {
      {"Word fails the call", GetWordDocumentPath, kMSWordFrame, L"Word.Application", L"ActiveDocument", L"error"},
      {"PowerPoint fails the call", GetPresentationPath, L"PPTFrameClass", L"PowerPoint.Application", L"ActivePresentation", L"error"},
      {"Excel answers Nothing", GetExcelWorkbookPath, kMSExcelFrame, L"Excel.Application", L"ActiveWorkbook", L"nothing"},
      {"not an object", GetWordDocumentPath, kWPSWordFrame, L"KWPS.Application", L"ActiveDocument", L"text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OfficePeer* peer = Run(c.frame, c.progId, c.member, kPath, c.answer);
    ASSERT_TRUE(peer);
    EXPECT_EQ(c.query(peer->Frame()), L"");
    std::vector<std::wstring> calls = peer->Calls();
    EXPECT_TRUE(Contains(calls, std::wstring(L"application Invoke ") + c.member));
    EXPECT_FALSE(Contains(calls, L"document Invoke FullName"));
    peer->Stop();
  }
}

TEST_F(OfficeAutomationTest, HiddenFrameIsNotAsked) {
  OfficePeer* peer = Run(kMSWordFrame, L"Word.Application", L"ActiveDocument", kPath, L"", true);
  ASSERT_TRUE(peer);
  ASSERT_FALSE(IsWindowVisible(peer->Frame()));
  EXPECT_EQ(GetWordDocumentPath(peer->Frame()), L"");
  EXPECT_TRUE(peer->Calls().empty());

  ShowWindow(peer->Frame(), SW_SHOWNOACTIVATE);
  EXPECT_EQ(GetWordDocumentPath(peer->Frame()), kPath);
}

TEST_F(OfficeAutomationTest, SecondWPSIdentifierOnlyWhenTheFirstGivesNoObject) {
  // Registered but not running: the second identifier is tried.
  progIds_.Map(L"KWPS.Application");
  OfficePeer* older = Run(kWPSWordFrame, L"WPS.Application", L"ActiveDocument", kPath);
  ASSERT_TRUE(older);
  EXPECT_EQ(GetWordDocumentPath(older->Frame()), kPath);

  // Running without a document: the answer is empty and the second is not asked.
  OfficePeer* current = Run(nullptr, L"KWPS.Application", L"ActiveDocument", L"", L"error");
  ASSERT_TRUE(current);
  EXPECT_EQ(GetWordDocumentPath(older->Frame()), L"");
  EXPECT_TRUE(Contains(current->Calls(), L"application Invoke ActiveDocument"));
  std::vector<std::wstring> olderCalls = older->Calls();
  EXPECT_EQ(std::count(olderCalls.begin(), olderCalls.end(), L"application Invoke ActiveDocument"), 1);
}

TEST_F(OfficeAutomationTest, PathIsReturnedAsTheApplicationGivesIt) {
  const wchar_t* paths[] = {
      L"文档1",  // never saved: no folder part
      L"  C:\\docs\\with spaces.docx  ",
      L"\\\\server\\共享\\报表.xlsx",
      L"",
  };
  for (const wchar_t* path : paths) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(path)));
    OfficePeer* peer = Run(kMSWordFrame, L"Word.Application", L"ActiveDocument", path);
    ASSERT_TRUE(peer);
    EXPECT_EQ(GetWordDocumentPath(peer->Frame()), path);
    EXPECT_TRUE(Contains(peer->Calls(), L"document Invoke FullName"));
    peer->Stop();
  }
}

// An application with a dialog box open rejects calls as busy. Rejected
// calls are retried for kComBusyRetryMs from the first rejection: a short
// busy spell is waited out, a long one ends in nothing soon after that.
TEST_F(OfficeAutomationTest, BusyApplicationIsRetriedForAWhile) {
  {
    OfficePeer* peer = Run(kMSWordFrame, L"Word.Application", L"ActiveDocument", kPath, L"", false, false, 1000);
    ASSERT_TRUE(peer);
    ULONGLONG start = GetTickCount64();
    EXPECT_EQ(GetWordDocumentPath(peer->Frame()), kPath);
    ULONGLONG took = GetTickCount64() - start;
    EXPECT_TRUE(Contains(peer->Calls(), L"rejected")) << "the peer never rejected a call";
    std::printf("[ measured ] busy for 1 s: answered after %llu ms\n", took);
    peer->Stop();
  }
  OfficePeer* peer = Run(kMSWordFrame, L"Word.Application", L"ActiveDocument", kPath, L"", false, false, 10000);
  ASSERT_TRUE(peer);
  ULONGLONG start = GetTickCount64();
  EXPECT_EQ(GetWordDocumentPath(peer->Frame()), L"");
  ULONGLONG took = GetTickCount64() - start;
  EXPECT_TRUE(Contains(peer->Calls(), L"rejected"));
  // Retried for a while, and given up well before the busy spell ends.
  EXPECT_GE(took, kComBusyRetryMs - 200u);
  EXPECT_LT(took, 9000u);
  std::printf("[ measured ] busy for 10 s: given up after %llu ms\n", took);
}

}  // namespace
