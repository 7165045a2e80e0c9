// pelmora-cli run end to end as its own process, as built.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli_run.h"
#include "fixtures.h"
#include "fs/paths.h"
#include "text/text.h"

namespace pelmora {
namespace {

using test::CliRun;
using test::Has;
using test::RunCli;
using test::Store;
using test::TempDir;
using Names = std::vector<std::u16string>;

// A folder with a good document, a broken one and a pptx.
struct Documents {
  TempDir dir;
  std::u16string good, broken, talk;
  Documents() {
    good = dir / u"good.docx";
    test::WriteBytes(good, test::BuildZip({{"word/media/a.png", std::string(3000, 'a')},
                                           {"word/media/b.jpg", std::string(500, 'b')},
                                           {"word/media/c.emf", std::string(20000, 'c'), Store::Stored},
                                           {"word/document.xml", "<w/>"}}));
    std::string zip = test::BuildZip({{"word/media/ok.png", "ok"}, {"word/media/image3.png", test::PatternBytes(999, 5)}});
    test::FlipCentralCrc(zip, "word/media/image3.png");
    broken = dir / u"broken.docx";
    test::WriteBytes(broken, zip);
    talk = dir / u"演示 文稿.pptx";
    test::WriteBytes(talk, test::BuildZip({{"ppt/media/slide.png", "slide"}}));
  }
};

TEST(CommandLine, ExtractsAndPrintsTheReportWithoutItsQuestion) {
  Documents d;
  const CliRun r = RunCli({u"-o", d.dir / u"out", d.good});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test::ListFolder(d.dir / u"out"), (Names{u"a.png", u"b.jpg", u"c.emf"}));
  EXPECT_TRUE(Has(r.out, "已提取图片： 3 张\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "          共计： ")) << r.out;
  EXPECT_FALSE(Has(r.out, "是否打开")) << r.out;
  EXPECT_FALSE(Has(r.out, "\r")) << r.out;
  EXPECT_EQ(r.err, "");
}

TEST(CommandLine, ExitStatusFollowsTheWorstDocument) {
  Documents d;
  const std::u16string out = d.dir / u"out";
  const struct {
    const char* what;
    std::vector<std::u16string> args;
    int status;
    const char* err;  // part of standard error
  } cases[] = {
      {"missing document", {u"-o", out, d.dir / u"missing.docx"}, 1, "当前待处理的文件不存在\n请重新指定"},
      {"no target", {d.good}, 1, "尚未指图片的保存路径\n请前往指定"},
      {"damaged entry", {u"--to", out, d.broken}, 2, "图片文件已损坏：word/media/image3.png（CRC 校验失败）"},
      {"good then missing", {u"-o", out, d.good, d.dir / u"missing.docx"}, 1, "当前待处理的文件不存在"},
      {"broken, missing, good", {u"-o", out, d.broken, d.dir / u"missing.docx", d.good}, 2, "CRC 校验失败"},
  };
  for (const auto& c : cases) {
    const CliRun r = RunCli(c.args);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
    EXPECT_TRUE(Has(r.err, c.err)) << c.what << "\n" << r.err;
  }
  // One failing document did not stop the next: the good one was written last.
  EXPECT_EQ(test::ListFolder(out), (Names{u"a.png", u"b.jpg", u"c.emf", u"ok.png"}));
}

// A document and a target folder whose paths are each over 300 characters,
// past what Windows takes in a plain path (the form the engine hands the
// system is checked in long_path_test.cpp; Wine takes either).
TEST(CommandLine, PathsOfAnyLength) {
  TempDir dir;
  std::u16string deep = dir.path();
  while (deep.size() <= 300) deep = JoinPath(deep, u"很深的文件夹-" + std::u16string(40, u'd'));
  ForceDirectories(deep);
  const std::u16string doc = JoinPath(deep, u"报告.docx");
  test::WriteBytes(doc, test::BuildZip({{"word/media/a.png", "aaa"}, {"word/media/b.emf", "bb"}}));
  const std::u16string out = JoinPath(JoinPath(deep, u"图片"), u"2024");
  for (const auto& args : {std::vector<std::u16string>{u"-o", out, doc}, std::vector<std::u16string>{u"--same-name", doc}}) {
    const CliRun r = RunCli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "已提取图片： 2 张")) << r.out;
  }
  EXPECT_EQ(test::ListFolder(out), (Names{u"a.png", u"b.emf"}));
  EXPECT_EQ(test::ReadBytes(JoinPath(out, u"a.png")), "aaa");
  EXPECT_EQ(test::ListFolder(JoinPath(deep, u"报告")), (Names{u"a.png", u"b.emf"}));
}

TEST(CommandLine, SeveralDocumentsEachGetTheirReport) {
  Documents d;
  const CliRun r = RunCli({u"--same-name", d.good, d.talk});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test::ListFolder(d.dir / u"good"), (Names{u"a.png", u"b.jpg", u"c.emf"}));
  EXPECT_EQ(test::ListFolder(d.dir / u"演示 文稿"), Names{u"slide.png"});
  EXPECT_TRUE(Has(r.out, "已提取图片： 3 张")) << r.out;
  EXPECT_TRUE(Has(r.out, "已提取图片： 1 张")) << r.out;
}

TEST(CommandLine, DryRunListsWithSizesAndWritesNothing) {
  Documents d;
  const CliRun r = RunCli({u"-n", u"-o", d.dir / u"out", d.good});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "word/media/a.png\t2.9 KB\ta.png\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "将提取图片： 3 张\n")) << r.out;
  EXPECT_FALSE(Has(r.out, "已提取图片")) << r.out;
  EXPECT_TRUE(Has(r.out, "word/media/c.emf\t")) << r.out;
  EXPECT_FALSE(Has(r.out, "document.xml")) << r.out;
  EXPECT_FALSE(DirectoryExists(d.dir / u"out"));
  EXPECT_EQ(test::ListFolder(d.dir.path()), (Names{u"broken.docx", u"good.docx", u"演示 文稿.pptx"}));
}

TEST(CommandLine, TypeAndSizeFilters) {
  const struct {
    const char* what;
    std::vector<std::u16string> options;
    Names written;
  } cases[] = {
      {"png only", {u"--types", u"png"}, {u"a.png"}},
      {"two types, any case", {u"-t", u"JPEG, emf"}, {u"b.jpg", u"c.emf"}},
      {"all", {u"-t", u"all"}, {u"a.png", u"b.jpg", u"c.emf"}},
      {"bytes", {u"--size1", u"0-600", u"--unit1", u"Byte"}, {u"b.jpg"}},
      {"up to 2 KB, unit in any case", {u"--size1=2-", u"--unit1=kb"}, {u"b.jpg"}},
      {"either list", {u"--size1", u"19+", u"--unit1", u"KB", u"--size2", u"0-1", u"--unit2", u"KB"}, {u"b.jpg", u"c.emf"}},
      {"default unit is MB", {u"--size1", u"1+"}, {}},
  };
  for (const auto& c : cases) {
    Documents d;
    std::vector<std::u16string> args = c.options;
    args.insert(args.end(), {u"-o", d.dir / u"out", d.good});
    const CliRun r = RunCli(args);
    EXPECT_EQ(r.status, 0) << c.what << "\n" << r.err;
    EXPECT_EQ(test::ListFolder(d.dir / u"out"), c.written) << c.what;
  }
}

TEST(CommandLine, UsageErrorsExitWith1AndSayWhy) {
  Documents d;
  const struct {
    std::vector<std::u16string> args;
    const char* err;
  } cases[] = {
      {{u"--frobnicate", d.good}, "未知选项：--frobnicate"},
      {{u"-t", u"png,bogus", u"-o", u"x", d.good}, "未知的图片类型：bogus"},
      {{u"--unit1", u"TB", u"-o", u"x", d.good}, "未知的大小单位：TB"},
      {{u"-o"}, "选项 -o 缺少参数"},
      {{u"-o", u"x"}, "没有指定要处理的文档"},
      {{u"--dry-run=yes", d.good}, "不带参数"},
  };
  for (const auto& c : cases) {
    const CliRun r = RunCli(c.args);
    EXPECT_EQ(r.status, 1) << c.err;
    EXPECT_TRUE(Has(r.err, c.err)) << r.err;
  }
  EXPECT_EQ(test::ListFolder(d.dir.path()), (Names{u"broken.docx", u"good.docx", u"演示 文稿.pptx"}));
  const CliRun help = RunCli({u"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(Has(help.out, "用法：pelmora-cli")) << help.out;
}

TEST(CommandLine, RelativeTargetPassesTheFreeSpaceCheck) {
  Documents d;
  // No drive letter: the check asks the volume that will hold the folder
  // instead of refusing; the folder counts from the working folder.
  const CliRun checked = RunCli({u"-o", u"rel", u"good.docx"}, d.dir.path());
  EXPECT_EQ(checked.status, 0) << checked.err;
  const CliRun unchecked = RunCli({u"--no-space-check", u"-o", u"rel2", u"good.docx"}, d.dir.path());
  EXPECT_EQ(unchecked.status, 0) << unchecked.err;
  EXPECT_EQ(test::ListFolder(d.dir / u"rel"), test::ListFolder(d.dir / u"rel2"));
  EXPECT_EQ(test::ListFolder(d.dir / u"rel").size(), 3u);
}

TEST(CommandLine, PeakMemoryDoesNotFollowTheEntrySize) {
  TempDir dir;
  test::ZipItem video;
  video.name = "ppt/media/video.mp4";
  video.zeros = uint64_t{256} << 20;
  test::WriteBytes(dir / u"big.pptx", test::BuildZip({video}));
  const CliRun r = RunCli({u"-o", dir / u"out", dir / u"big.pptx"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test::FileSize(JoinPath(dir / u"out", u"video.mp4")), int64_t{256} << 20);
  EXPECT_GT(r.peakMemory, 0);
  EXPECT_LT(r.peakMemory, int64_t{64} << 20) << "peak " << (r.peakMemory >> 20) << " MiB";
}

}  // namespace
}  // namespace pelmora
