// Classification of Office and WPS frames by their child windows, against
// window trees built by a peer process.
#include <gtest/gtest.h>

#include "office_fixture.h"
#include "office_windows.h"

using namespace pelmora;
using namespace pelmora_test;

namespace {

struct TestCase {
  const wchar_t* frame;
  bool microsoft;
  bool wps;
};

// Builds every frame of a table in one peer and checks both tests on each.
void CheckTests(const std::vector<TestCase>& cases, bool (*isMicrosoft)(HWND), bool (*isWps)(HWND)) {
  PeerOptions o;
  o.hidden = true;
  for (const TestCase& c : cases) o.frames.push_back(c.frame);
  OfficePeer peer;
  ASSERT_TRUE(peer.Start(o));
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(cases[i].frame)));
    EXPECT_EQ(isMicrosoft(peer.Frame(i)), cases[i].microsoft);
    EXPECT_EQ(isWps(peer.Frame(i)), cases[i].wps);
  }
}

TEST(OfficeWindowsTest, WordTestsCountPanesAndDocumentWindows) {
  CheckTests(
      {
          {L"OpusApp(MsoWorkPane,_WwF(_WwB(_WwG)))", true, false},
          {L"OpusApp(MsoWorkPane)", false, false},
          {L"OpusApp(MsoWorkPane,MsoWorkPane)", true, false},
          {L"OpusApp(_WwF(_WwB(_WwG)),MsoWorkPane)", true, false},
          // The "_WwG" need not be the first child of "_WwB".
          {L"OpusApp(MsoWorkPane,_WwF(_WwB(Other,_WwG)))", true, false},
          // Only the first child of "_WwF" is tried as "_WwB".
          {L"OpusApp(MsoWorkPane,_WwF(Other,_WwB(_WwG)))", false, false},
          {L"OpusApp(MsoWorkPane,_WwF(_WwB(Other)))", false, false},
          // Each "_WwF" adds at most one, however many "_WwG" it holds.
          {L"OpusApp(_WwF(_WwB(_WwG,_WwG)))", false, false},
          {L"OpusApp(_WwF(_WwB(_WwG)),_WwF(_WwB(_WwG)))", true, true},
          // WPS decides only right after a "_WwF" child.
          {L"OpusApp(" BOSA L"," BOSA L")", false, false},
          {L"OpusApp(" BOSA L"," BOSA L",_WwF)", false, true},
          {L"OpusApp(" BOSA L",_WwF(_WwB(_WwG)))", false, true},
          {L"OpusApp(" BOSA L",_WwF," BOSA L")", false, false},
          {L"OpusApp(" BOSA L",_WwF," BOSA L",Other)", false, false},
          {L"OpusApp(" BOSA L",_WwF," BOSA L",_WwF)", false, true},
          {L"OpusApp(MsoWorkPane,MsoWorkPane,_WwF)", true, false},
          {L"OpusApp(MsoWorkPane," BOSA L"," BOSA L",_WwF(_WwB(_WwG)))", true, true},
          {L"OpusApp", false, false},
          // Only direct children count.
          {L"OpusApp(Other(MsoWorkPane,MsoWorkPane))", false, false},
          {L"XLMAIN(MsoWorkPane,MsoWorkPane," BOSA L"," BOSA L",_WwF)", false, false},
      },
      IsMSWordWindow, IsWPSWordWindow);
}

TEST(OfficeWindowsTest, ExcelTestsCountDeskAndPanes) {
  CheckTests(
      {
          {L"XLMAIN(EXCEL<,XLDESK(Excel@),MsoWorkPane)", true, false},
          {L"XLMAIN(MsoWorkPane,EXCEL<,XLDESK(Excel@))", true, false},
          {L"XLMAIN(XLDESK(Excel@),MsoWorkPane,EXCEL<)", true, false},
          {L"XLMAIN(EXCEL<,MsoWorkPane)", false, false},
          {L"XLMAIN(XLDESK(Excel@),MsoWorkPane)", false, false},
          {L"XLMAIN(MsoWorkPane,MsoWorkPane,MsoWorkPane)", true, false},
          // A desk without "Excel@" adds nothing for Microsoft; one with
          // several "Excel@" adds one (and two for WPS).
          {L"XLMAIN(EXCEL<,XLDESK(EXCEL7),MsoWorkPane)", false, false},
          {L"XLMAIN(EXCEL<,XLDESK(Excel@,Excel@),MsoWorkPane)", true, true},
          {L"XLMAIN(XLDESK(EXCEL7,Excel@),EXCEL<,MsoWorkPane)", true, true},
          // WPS: every "EXCEL..." in the desk counts, and the counter must be exactly 3.
          {L"XLMAIN(EXCEL<,XLDESK(EXCEL7,EXCEL7))", false, true},
          {L"XLMAIN(EXCEL<,XLDESK(EXCEL7,EXCEL7,EXCEL7))", false, false},
          {L"XLMAIN(XLDESK(EXCEL7,EXCEL7,EXCEL7))", false, true},
          {L"XLMAIN(XLDESK(EXCEL7,EXCEL7,EXCEL7,EXCEL7))", false, false},
          {L"XLMAIN(XLDESK(EXCEL,EXCEL<,EXCELX))", false, true},
          {L"XLMAIN(EXCEL<,EXCEL<,EXCEL<)", true, true},
          // A class not beginning with "EXCEL" sets the counter back to 0.
          {L"XLMAIN(EXCEL<,EXCEL<,XLDESK(EXCEL7,Other),EXCEL<)", true, false},
          {L"XLMAIN(XLDESK(EXCEL7,Other),EXCEL<,EXCEL<,EXCEL<)", true, true},
          {L"XLMAIN(EXCEL<,XLDESK(EXCEL7,EXCE))", false, false},
          {L"XLMAIN(EXCEL<,XLDESK(XEXCEL,EXCEL7,EXCEL7))", false, false},
          // Three in one desk after "EXCEL<" jumps from 1 past 3: no yes on the way.
          {L"XLMAIN(EXCEL<,XLDESK(EXCEL7,EXCEL7,EXCEL7),MsoWorkPane)", false, false},
          {L"XLMAIN", false, false},
          {L"OpusApp(EXCEL<,XLDESK(Excel@),MsoWorkPane)", false, false},
      },
      IsMSExcelWindow, IsWPSExcelWindow);
}

// Class names are matched whatever the case of their ASCII letters; one
// process cannot hold two spellings of a class, so these get their own peer.
TEST(OfficeWindowsTest, ClassNamesIgnoreAsciiCase) {
  PeerOptions o;
  o.hidden = true;
  o.frames = {L"opusapp(msoworkpane,_wwf(_wwb(_wwg)))", L"xlmain(excel<,xldesk(excel@),msoworkpane)",
              L"xlmain(xldesk(excel7,ExCeL8,excel<))", L"opusapp(opusapp(opusapp*(xlmain)))"};
  OfficePeer peer;
  ASSERT_TRUE(peer.Start(o));
  EXPECT_TRUE(IsMSWordWindow(peer.Frame(0)));
  EXPECT_TRUE(IsMSExcelWindow(peer.Frame(1)));
  EXPECT_TRUE(IsWPSExcelWindow(peer.Frame(2)));
  HWND c3 = GetWindow(MarkedWindow(peer.Frame(3)), GW_CHILD);
  EXPECT_EQ(GetWordFrameKind(peer.Frame(3)), HandleText(c3) + L":WPSExcel:IntegrationMode");
}

struct KindCase {
  const wchar_t* frame;
  // The window named in the kind text is the one marked *, else the frame.
  const wchar_t* kind;  // what follows the handle; null for "UnKnow"
};

void CheckKinds(const std::vector<KindCase>& cases, std::wstring (*classify)(HWND)) {
  PeerOptions o;
  o.hidden = true;
  for (const KindCase& c : cases) o.frames.push_back(c.frame);
  OfficePeer peer;
  ASSERT_TRUE(peer.Start(o));
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(cases[i].frame)));
    HWND named = MarkedWindow(peer.Frame(i));
    if (!named) named = peer.Frame(i);
    std::wstring expected = cases[i].kind ? HandleText(named) + cases[i].kind : L"UnKnow";
    EXPECT_EQ(classify(peer.Frame(i)), expected);
  }
}

TEST(OfficeWindowsTest, WordFrameKinds) {
  CheckKinds(
      {
          {L"OpusApp(MsoWorkPane,MsoWorkPane)", L":MSWord"},
          {L"OpusApp(" BOSA L"," BOSA L",_WwF)", L":WPSWord:MultiComponentMode"},
          // Both Word tests say yes: the WPS kind stands.
          {L"OpusApp(MsoWorkPane," BOSA L"," BOSA L",_WwF(_WwB(_WwG)))", L":WPSWord:MultiComponentMode"},
          {L"OpusApp(OpusApp(OpusApp(OpusApp*)))", L":WPSWord:IntegrationMode"},
          {L"OpusApp(OpusApp(OpusApp(XLMAIN*)))", L":WPSExcel:IntegrationMode"},
          {L"OpusApp(OpusApp(OpusApp(PP11FrameClass*)))", L":WPSPpt:IntegrationMode"},
          // Only the classes of the table make a component; c3 is the first child only.
          {L"OpusApp(OpusApp(OpusApp*(PP12FrameClass)))", L":WPSOffice:IntegrationMode"},
          {L"OpusApp(OpusApp(OpusApp*(Other,XLMAIN)))", L":WPSOffice:IntegrationMode"},
          {L"OpusApp(OpusApp(OpusApp*))", L":WPSOffice:IntegrationMode"},
          // The integration structure wins over the Word tests.
          {L"OpusApp(MsoWorkPane,MsoWorkPane,OpusApp(OpusApp(XLMAIN*)))", L":WPSExcel:IntegrationMode"},
          // An "OpusApp" child without an "OpusApp" first child is passed over.
          {L"OpusApp(MsoWorkPane,OpusApp,MsoWorkPane)", L":MSWord"},
          {L"OpusApp(OpusApp(Other),OpusApp(OpusApp(XLMAIN*)))", L":WPSExcel:IntegrationMode"},
          {L"OpusApp(OpusApp(Other,OpusApp(XLMAIN)))", nullptr},
          {L"OpusApp(Other)", nullptr},
          {L"OpusApp", nullptr},
          {L"PP12FrameClass(PP12FrameClass(PP12FrameClass(OpusApp*)))", nullptr},
          {L"XLMAIN(OpusApp(OpusApp(XLMAIN)))", nullptr},
      },
      GetWordFrameKind);
}

TEST(OfficeWindowsTest, PP12FrameKinds) {
  CheckKinds(
      {
          {L"PP12FrameClass(PP12FrameClass(PP12FrameClass(OpusApp*)))", L":WPSWord:IntegrationMode"},
          {L"PP12FrameClass(PP12FrameClass(PP12FrameClass(XLMAIN*)))", L":WPSExcel:IntegrationMode"},
          {L"PP12FrameClass(PP12FrameClass(PP12FrameClass(PP11FrameClass*)))", L":WPSPpt:IntegrationMode"},
          {L"PP12FrameClass(PP12FrameClass(PP12FrameClass(PP12FrameClass*)))", L":WPSPpt:IntegrationMode"},
          {L"PP12FrameClass(PP12FrameClass(PP12FrameClass*(Other)))", L":WPSOffice:IntegrationMode"},
          {L"PP12FrameClass(PP12FrameClass(PP12FrameClass*))", L":WPSOffice:IntegrationMode"},
          {L"PP12FrameClass(Other,MDIClient(mdiClass))", L":WPSPpt:MultiComponentMode"},
          {L"PP12FrameClass(MDIClient(Other,mdiClass))", nullptr},
          {L"PP12FrameClass(MDIClient(Other),PP12FrameClass(PP12FrameClass(XLMAIN*)))", L":WPSExcel:IntegrationMode"},
          {L"PP12FrameClass(PP12FrameClass(Other),MDIClient(mdiClass))", L":WPSPpt:MultiComponentMode"},
          {L"PP12FrameClass(MDIClient(mdiClass),PP12FrameClass(PP12FrameClass(XLMAIN)))", L":WPSPpt:MultiComponentMode"},
          // No Word test for these frames.
          {L"PP12FrameClass(MsoWorkPane,MsoWorkPane," BOSA L"," BOSA L",_WwF)", nullptr},
          {L"PP12FrameClass", nullptr},
          {L"OpusApp(OpusApp(OpusApp(OpusApp)))", nullptr},
          {L"PP11FrameClass(MDIClient(mdiClass))", nullptr},
      },
      GetPP12FrameKind);
}

TEST(OfficeWindowsTest, NoWindowIsNothing) {
  EXPECT_FALSE(IsMSWordWindow(nullptr));
  EXPECT_FALSE(IsWPSWordWindow(nullptr));
  EXPECT_FALSE(IsMSExcelWindow(nullptr));
  EXPECT_FALSE(IsWPSExcelWindow(nullptr));
  EXPECT_EQ(GetWordFrameKind(nullptr), L"UnKnow");
  EXPECT_EQ(GetPP12FrameKind(nullptr), L"UnKnow");
}

}  // namespace
