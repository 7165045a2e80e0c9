// The job's percentage in the window title and what brings the title back.
#include <windows.h>

#include <gtest/gtest.h>

#include <climits>

#include "fs/paths.h"
#include "job_progress.h"

namespace pelmora::test {
namespace {

TEST(ProgressPercent, OfTheSelectedBytes) {
  struct Case {
    int64_t done, total;
    int percent;
  };
  const Case cases[] = {
      {0, 0, 0},          {5, 0, 0},        {0, 100, 0},        {37, 100, 37},
      {999, 1000, 99},    {100, 100, 100},  {150, 100, 100},    {1, 3, 33},
      // done * 100 would pass the 64-bit range
      {4000000000000000000, 8000000000000000000, 50}, {INT64_MAX - 1, INT64_MAX, 99},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressPercent(c.done, c.total), c.percent) << c.done << "/" << c.total;
  EXPECT_EQ(ProgressTitle(37, L"Pelmora 1.0"), L"37% - Pelmora 1.0");
  EXPECT_EQ(ProgressTitle(37, 2, 30, L"Pelmora 1.0"), L"37% \u00B7 2/30 - Pelmora 1.0");
}

class TitleWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    h_ = CreateWindowExW(0, L"STATIC", L"Pelmora 1.0", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                         nullptr);
    ASSERT_NE(h_, nullptr);
  }
  void TearDown() override { DestroyWindow(h_); }
  std::wstring Title() const {
    wchar_t buf[128] = {};
    GetWindowTextW(h_, buf, 128);
    return buf;
  }
  static JobProgress At(int64_t done, int64_t total) {
    JobProgress p;
    p.jobDone = done;
    p.jobTotal = total;
    return p;
  }
  HWND h_ = nullptr;
};

TEST_F(TitleWindow, ShowsThePercentOnlyOnceTheJobHasRunForAMoment) {
  JobProgressView quick(h_, L"Pelmora 1.0", TickCountMs());
  quick.Update(At(50, 100));
  EXPECT_EQ(Title(), L"Pelmora 1.0");

  JobProgressView slow(h_, L"Pelmora 1.0", TickCountMs() - 5000);
  slow.Update(At(37, 100));
  EXPECT_EQ(Title(), L"37% - Pelmora 1.0");
  slow.Update(At(100, 100));
  EXPECT_EQ(Title(), L"100% - Pelmora 1.0");
}

TEST_F(TitleWindow, NormalTitleBackHoweverTheJobEnds) {
  enum class End { Report, Error, Exception };
  for (End end : {End::Report, End::Error, End::Exception}) {
    SCOPED_TRACE(static_cast<int>(end));
    try {
      JobProgressView view(h_, L"Pelmora 1.0", TickCountMs() - 5000);
      view.Update(At(1, 4));
      EXPECT_EQ(Title(), L"25% - Pelmora 1.0");
      if (end == End::Report) {
        view.Finish();
        EXPECT_EQ(Title(), L"Pelmora 1.0") << "before the report box";
        view.Update(At(2, 4));
        EXPECT_EQ(Title(), L"Pelmora 1.0") << "nothing after the end";
      }
      if (end == End::Error) {
        view.ShowError();
        EXPECT_EQ(Title(), L"Pelmora 1.0") << "before the error box";
      }
      if (end == End::Exception) throw std::runtime_error("cut short");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(Title(), L"Pelmora 1.0");
  }
}

}  // namespace
}  // namespace pelmora::test
