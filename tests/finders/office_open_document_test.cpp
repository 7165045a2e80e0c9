// The walk down the window stack to the first Office frame that yields a
// document, against fake applications in peer processes.
#include <gtest/gtest.h>

#include <cstdio>

#include "answer_probe.h"
#include "office_fixture.h"
#include "open_document.h"

using namespace pelmora;
using namespace pelmora_test;

namespace {

const wchar_t kWordPath[] = L"D:\\工作\\合同（草稿）.docx";
const wchar_t kExcelPath[] = L"D:\\工作\\预算 2024.xlsx";

using OpenDocumentTest = OfficeTest;

TEST_F(OpenDocumentTest, NothingFoundWithoutOfficeWindows) {
  EXPECT_EQ(GetOpenedOfficeFile(), L"");
  // A frame whose application is not running yields nothing either.
  ASSERT_TRUE(Run(kMSWordFrame, nullptr, nullptr, L""));
  EXPECT_EQ(GetOpenedOfficeFile(), L"");
}

TEST_F(OpenDocumentTest, HighestFrameWins) {
  OfficePeer* word = Run(kMSWordFrame, L"Word.Application", L"ActiveDocument", kWordPath);
  OfficePeer* excel = Run(kMSExcelFrame, L"Excel.Application", L"ActiveWorkbook", kExcelPath);
  ASSERT_TRUE(word && excel);

  ASSERT_TRUE(StackOnTop({word->Frame(), excel->Frame()}));
  EXPECT_EQ(GetOpenedOfficeFile(), kWordPath);
  EXPECT_FALSE(excel->WasAsked());

  ASSERT_TRUE(StackOnTop({excel->Frame(), word->Frame()}));
  EXPECT_EQ(GetOpenedOfficeFile(), kExcelPath);
}

TEST_F(OpenDocumentTest, FrameWithoutDocumentLetsTheNextAnswer) {
  OfficePeer* word = Run(kMSWordFrame, L"Word.Application", L"ActiveDocument", L"", L"error");
  OfficePeer* excel = Run(kMSExcelFrame, L"Excel.Application", L"ActiveWorkbook", kExcelPath);
  ASSERT_TRUE(word && excel);
  ASSERT_TRUE(StackOnTop({word->Frame(), excel->Frame()}));
  EXPECT_EQ(GetOpenedOfficeFile(), kExcelPath);
  EXPECT_TRUE(word->WasAsked());
}

TEST_F(OpenDocumentTest, HiddenFrameIsNeverAsked) {
  OfficePeer* excel = Run(kMSExcelFrame, L"Excel.Application", L"ActiveWorkbook", kExcelPath);
  OfficePeer* word = Run(kMSWordFrame, L"Word.Application", L"ActiveDocument", kWordPath, L"", true);
  ASSERT_TRUE(word && excel);
  ASSERT_TRUE(StackOnTop({word->Frame(), excel->Frame()}));
  ASSERT_FALSE(IsWindowVisible(word->Frame()));
  EXPECT_EQ(GetOpenedOfficeFile(), kExcelPath);
  EXPECT_FALSE(word->WasAsked());
}

TEST_F(OpenDocumentTest, FramesThatNameNoApplicationArePassedOver) {
  // An unrecognised "OpusApp" frame ("UnKnow") and an integration frame
  // showing no component ("WPSOffice") ask nothing, whatever runs.
  OfficePeer* unknown = Run(L"OpusApp(Other)", L"Word.Application", L"ActiveDocument", kWordPath);
  OfficePeer* integration = Run(L"OpusApp(OpusApp(OpusApp))", L"KWPS.Application", L"ActiveDocument", kWordPath);
  OfficePeer* pp12 = Run(L"PP12FrameClass(MDIClient(Other))", L"KWPP.Application", L"ActivePresentation", kWordPath);
  OfficePeer* excel = Run(kMSExcelFrame, L"Excel.Application", L"ActiveWorkbook", kExcelPath);
  ASSERT_TRUE(unknown && integration && pp12 && excel);
  ASSERT_TRUE(StackOnTop({unknown->Frame(), integration->Frame(), pp12->Frame(), excel->Frame()}));
  EXPECT_EQ(GetOpenedOfficeFile(), kExcelPath);
  EXPECT_FALSE(unknown->WasAsked());
  EXPECT_FALSE(integration->WasAsked());
  EXPECT_FALSE(pp12->WasAsked());
}

// Each frame alone on top of the stack, answered by the application its
// structure names; integration frames hand on their inner window.
TEST_F(OpenDocumentTest, EachFrameKindReachesItsApplication) {
  struct Case {
    const wchar_t* frame;
    const wchar_t* progId;
    const wchar_t* member;
  } cases[] = {
      {kMSWordFrame, L"Word.Application", L"ActiveDocument"},
      {kWPSWordFrame, L"KWPS.Application", L"ActiveDocument"},
      {kMSExcelFrame, L"Excel.Application", L"ActiveWorkbook"},
      {kWPSExcelFrame, L"ET.Application", L"ActiveWorkbook"},
      {L"PPTFrameClass", L"PowerPoint.Application", L"ActivePresentation"},
      {L"PP11FrameClass", L"KWPP.Application", L"ActivePresentation"},
      {L"PP12FrameClass(MDIClient(mdiClass))", L"KWPP.Application", L"ActivePresentation"},
      {L"OpusApp(OpusApp(OpusApp(OpusApp(" BOSA L"," BOSA L",_WwF))))", L"KWPS.Application", L"ActiveDocument"},
      {L"OpusApp(OpusApp(OpusApp(XLMAIN(EXCEL<,XLDESK(EXCEL7,EXCEL7)))))", L"KET.Application", L"ActiveWorkbook"},
      {L"OpusApp(OpusApp(OpusApp(PP11FrameClass)))", L"WPP.Application", L"ActivePresentation"},
      {L"PP12FrameClass(PP12FrameClass(PP12FrameClass(OpusApp(" BOSA L"," BOSA L",_WwF))))", L"KWPS.Application", L"ActiveDocument"},
      {L"PP12FrameClass(PP12FrameClass(PP12FrameClass(XLMAIN(XLDESK(EXCEL7,EXCEL7,EXCEL7)))))", L"KET.Application", L"ActiveWorkbook"},
      {L"PP12FrameClass(PP12FrameClass(PP12FrameClass(PP12FrameClass)))", L"KWPP.Application", L"ActivePresentation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.frame)));
    OfficePeer* peer = Run(c.frame, c.progId, c.member, kWordPath);
    ASSERT_TRUE(peer);
    ASSERT_TRUE(StackOnTop({peer->Frame()}));
    EXPECT_EQ(GetOpenedOfficeFile(), kWordPath);
    peer->Stop();
  }
}

TEST_F(OpenDocumentTest, InnerFrameMustPassItsOwnTest) {
  // The inner "OpusApp" of an integration frame is asked like any Word frame:
  // when neither Word test accepts it, nothing is asked.
  OfficePeer* peer = Run(L"OpusApp(OpusApp(OpusApp(OpusApp(Other))))", L"KWPS.Application", L"ActiveDocument", kWordPath);
  ASSERT_TRUE(peer);
  ASSERT_TRUE(StackOnTop({peer->Frame()}));
  EXPECT_EQ(GetOpenedOfficeFile(), L"");
  EXPECT_FALSE(peer->WasAsked());
}

TEST_F(OpenDocumentTest, FrameOfBothWordTestsAsksMicrosoftWord) {
  // Classified as WPS Writer, but the query makes the Microsoft test first.
  OfficePeer* wps = Run(kBothWordFrame, L"KWPS.Application", L"ActiveDocument", kWordPath);
  ASSERT_TRUE(wps);
  ASSERT_TRUE(StackOnTop({wps->Frame()}));
  EXPECT_EQ(GetOpenedOfficeFile(), L"");
  EXPECT_FALSE(wps->WasAsked());

  OfficePeer* word = Run(nullptr, L"Word.Application", L"ActiveDocument", kExcelPath);
  ASSERT_TRUE(word);
  EXPECT_EQ(GetOpenedOfficeFile(), kExcelPath);
}

// An application that stops answering is given up after its bound: the walk
// goes on to the next Office window, and with none it finds nothing. The
// calling thread answers messages sent to it all the while. (The windows are
// stacked before the application hangs: moving a hung program's window
// waits for that program.)
TEST_F(OpenDocumentTest, HungApplicationIsGivenUpAndTheCallerKeepsAnswering) {
  OfficePeer* excel = Run(kMSExcelFrame, L"Excel.Application", L"ActiveWorkbook", kExcelPath);
  OfficePeer* hung = Run(kMSWordFrame, L"Word.Application", L"ActiveDocument", kWordPath, L"", false, true);
  ASSERT_TRUE(hung && excel);
  ASSERT_TRUE(StackOnTop({hung->Frame(), excel->Frame()}));

  for (const wchar_t* expected : {kExcelPath, L""}) {
    ThreadWindow own;
    AnswerProbe probe(own.get());
    ULONGLONG start = GetTickCount64();
    EXPECT_EQ(GetOpenedOfficeFile(), expected);
    ULONGLONG took = GetTickCount64() - start;
    probe.Stop();
    EXPECT_TRUE(hung->WasAsked());
    // About kComNoAnswerMs; a generous bound proves the wait ends.
    EXPECT_LT(took, 15000u);
    EXPECT_GT(probe.asked(), 0);
    EXPECT_EQ(probe.unanswered(), 0);
    std::printf("[ measured ] hung Word%s: walk %llu ms; own window asked %d times, slowest answer %lu ms\n",
                *expected ? " above Excel" : " alone", took, probe.asked(),
                static_cast<unsigned long>(probe.worstMs()));
    excel->Stop();
  }
}

}  // namespace
