// The real Pelmora.exe through a long job: the window keeps answering, the
// user can stop it with Esc or by closing the window, and what a killed job
// left behind is cleared by the next one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "fixtures.h"
#include "gui_driver.h"
#include "main_window_ids.h"

namespace pelmora::test {
namespace {

constexpr uint32_t kGiB = 1u << 30;
const std::string kFirst = Noise(3000, 21);
const std::string kLast = Noise(2000, 22);
const std::vector<std::wstring> kAllThree = {L"a.png", L"c.png", L"video.mp4"};

const wchar_t kStopText[] = L"要停止提取吗？\r已提取的图片会保留。";
const wchar_t kStopCaption[] = L"停止提取";

class JobControl : public ::testing::Test {
 protected:
  // One document for the whole suite: a small picture, a 1 GiB video stored
  // as it is, another small picture.
  static void SetUpTestSuite() {
    docs_ = new TempFolder;
    WriteLargeZip(Document(), {{"ppt/slides/slide1.xml", "<p/>"},
                               {"ppt/media/a.png", kFirst},
                               {"ppt/media/video.mp4", "", kGiB},
                               {"ppt/media/c.png", kLast}});
  }
  static void TearDownTestSuite() {
    delete docs_;
    docs_ = nullptr;
  }
  static std::wstring Document() { return *docs_ / L"deck.pptx"; }

  void SetUp() override { ASSERT_TRUE(StartPelmora(&app_)) << "cannot start the program"; }
  void TearDown() override { EndPelmora(&app_); }

  HWND Item(int id) const { return GetDlgItem(app_.main, id); }
  std::wstring Out() const { return tmp_ / L"out"; }

  void StartJob(const std::wstring& source) {
    SetTextOf(Item(edt_SourceFile), source);
    SetTextOf(Item(edt_FolderPathImgExtract), Out());
    PostClick(Item(btn_ExtractImages));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowEnabled(Item(btn_ExtractImages)) || FindBox(app_.main); }, 10000));
  }
  // Once the first picture has its name the job is inside the video.
  void WaitUntilInsideTheVideo() {
    const std::wstring first = Out() + L"\\a.png";
    ASSERT_TRUE(WaitUntil([&] { return FileThere(first); }, 60000)) << "the job never wrote its first picture";
  }
  // The next box of the job, read and answered.
  struct Seen {
    std::wstring text, caption;
  };
  Seen Answer(int button) {
    HWND box = WaitForBox(app_.main, 60000);
    if (!box) {
      ADD_FAILURE() << "no box";
      return {};
    }
    Seen s{BoxText(box), TextOf(box)};
    PostClick(GetDlgItem(box, button));
    WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); }, 10000);
    return s;
  }
  void PressEsc() {
    PostMessageW(app_.main, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    PostMessageW(app_.main, WM_KEYUP, VK_ESCAPE, 0xC0010001);
  }
  void ExpectFiles(const std::vector<std::wstring>& names) {
    // Nothing else, no temporary file among them.
    EXPECT_EQ(FilesIn(Out()), names);
    for (const std::wstring& n : names) {
      if (n == L"a.png" || n == L"c.png") {
        EXPECT_EQ(ReadBytes(Out() + L"\\" + n), n == L"a.png" ? kFirst : kLast);
      }
      if (n == L"video.mp4") {
        WIN32_FILE_ATTRIBUTE_DATA a{};
        ASSERT_TRUE(GetFileAttributesExW((Out() + L"\\video.mp4").c_str(), GetFileExInfoStandard, &a));
        EXPECT_EQ(a.nFileSizeHigh, 0u);
        EXPECT_EQ(a.nFileSizeLow, kGiB);
      }
    }
  }

  static TempFolder* docs_;
  RunningPelmora app_;
  TempFolder tmp_;
};
TempFolder* JobControl::docs_ = nullptr;

TEST_F(JobControl, WindowAnswersThroughoutAOneGibibyteEntry) {
  const std::wstring title = TextOf(app_.main);
  StartJob(Document());
  double worstMs = 0;
  int asked = 0;
  LARGE_INTEGER freq, t0, t1;
  QueryPerformanceFrequency(&freq);
  const DWORD start = GetTickCount();
  while (!FindBox(app_.main) && GetTickCount() - start < 120000) {
    DWORD_PTR r = 0;
    QueryPerformanceCounter(&t0);
    const LRESULT answered = SendMessageTimeoutW(app_.main, WM_NULL, 0, 0, SMTO_NORMAL, 200, &r);
    QueryPerformanceCounter(&t1);
    const double ms = 1000.0 * static_cast<double>(t1.QuadPart - t0.QuadPart) / static_cast<double>(freq.QuadPart);
    EXPECT_NE(answered, 0) << "the window did not answer within 200 ms";
    worstMs = std::max(worstMs, ms);
    ++asked;
    Sleep(5);
  }
  std::printf("WM_NULL asked %d times during the job; slowest answer %.1f ms\n", asked, worstMs);
  RecordProperty("slowest_answer_us", static_cast<int>(worstMs * 1000));
  EXPECT_GT(asked, 10) << "the job ended before it could be watched";
  const Seen report = Answer(IDNO);
  EXPECT_EQ(report.caption, L"提取完毕");
  EXPECT_EQ(report.text.substr(0, 11), L"已提取图片： 3 张\r");
  EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(Item(btn_ExtractImages)); }, 10000));
  EXPECT_EQ(TextOf(app_.main), title) << "the normal title is back";
  ExpectFiles(kAllThree);
}

TEST_F(JobControl, EscAsksAndYesStopsWhileNoGoesOn) {
  struct Case {
    const char* name;
    int answer;
    const wchar_t* reportCaption;
    const wchar_t* reportHead;
    std::vector<std::wstring> files;
  };
  const Case cases[] = {
      {"yes", IDYES, L"提取已停止", L"提取已停止。\r已提取图片： 1 张\r          共计： 2.9 KB\r          耗时： ", {L"a.png"}},
      {"no", IDNO, L"提取完毕", L"已提取图片： 3 张\r          共计： 1.0 GB\r          耗时： ", kAllThree},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveFolder(Out());
    StartJob(Document());
    WaitUntilInsideTheVideo();
    PressEsc();
    const Seen question = Answer(c.answer);
    EXPECT_EQ(question.text, kStopText);
    EXPECT_EQ(question.caption, kStopCaption);
    const Seen report = Answer(IDNO);
    EXPECT_EQ(report.caption, c.reportCaption);
    const std::wstring head = c.reportHead;
    EXPECT_EQ(report.text.substr(0, head.size()), head);
    const std::wstring tail = L"\r\r是否打开保存图片的文件夹？";
    EXPECT_TRUE(report.text.size() > tail.size() && report.text.substr(report.text.size() - tail.size()) == tail)
        << "the stopped report keeps the question";
    EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(Item(btn_ExtractImages)); }, 10000));
    ExpectFiles(c.files);
  }
}

TEST_F(JobControl, ClosingAsksAndYesStopsThenCloses) {
  StartJob(Document());
  WaitUntilInsideTheVideo();
  PostMessageW(app_.main, WM_CLOSE, 0, 0);
  const Seen question = Answer(IDYES);
  EXPECT_EQ(question.text, kStopText);
  EXPECT_EQ(question.caption, kStopCaption);
  EXPECT_EQ(WaitForSingleObject(app_.process.hProcess, 30000), WAIT_OBJECT_0)
      << "the program closes once the job has stopped, with no report in the way";
  ExpectFiles({L"a.png"});
}

TEST_F(JobControl, ClosingAndNoLetsTheJobFinish) {
  StartJob(Document());
  WaitUntilInsideTheVideo();
  PostMessageW(app_.main, WM_CLOSE, 0, 0);
  EXPECT_EQ(Answer(IDNO).caption, kStopCaption);
  EXPECT_EQ(Answer(IDNO).caption, L"提取完毕");
  EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(Item(btn_ExtractImages)); }, 10000));
  EXPECT_TRUE(IsWindow(app_.main)) << "No keeps the program open";
  ExpectFiles(kAllThree);
}

TEST_F(JobControl, NextJobClearsWhatAKilledJobLeft) {
  const std::wstring doc = tmp_ / L"small.docx";
  WriteZip(doc, {{"word/document.xml", "<doc/>"}, {"word/media/a.png", kFirst}});
  CreateDirectoryW(Out().c_str(), nullptr);
  for (const wchar_t* name : {L".~pelmora-4242.tmp", L".~pelmora-4242.tmp.keep", L"my.~pelmora-1.tmp"})
    WriteBytes(Out() + L"\\" + name, "left behind");
  StartJob(doc);
  EXPECT_EQ(Answer(IDNO).caption, L"提取完毕");
  EXPECT_EQ(FilesIn(Out()), (std::vector<std::wstring>{L".~pelmora-4242.tmp.keep", L"a.png", L"my.~pelmora-1.tmp"}));
}

}  // namespace
}  // namespace pelmora::test
