// pelmora-cli run end to end as its own process, as built.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures.h"
#include "fs.h"
#include "text.h"

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>

#include "test_process.h"
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace pelmora {
namespace {

using test::Store;
using test::TempDir;
using Names = std::vector<std::u16string>;

struct CliRun {
  int status = -1;
  std::string out, err;  // UTF-8
  int64_t peakMemory = 0;  // bytes: private commit on Windows, resident set elsewhere
};

std::u16string CliPath() {
  const std::u16string built = Utf8ToU16(PELMORA_CLI_PATH);
#ifdef _WIN32
  // Built on the Linux side: under Wine its folder is on drive Z:.
  if (!built.empty() && built[0] == u'/') {
    std::u16string w = u"Z:" + built;
    for (char16_t& c : w)
      if (c == u'/') c = u'\\';
    return w;
  }
#endif
  return built;
}

#ifdef _WIN32
std::wstring Quote(const std::u16string& arg) { return pelmora_test::QuoteArgument(std::wstring(arg.begin(), arg.end())); }

HANDLE InheritableFile(const std::u16string& path) {
  SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
  return CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                     0, nullptr);
}
#endif

CliRun RunCli(const std::vector<std::u16string>& args, const std::u16string& cwd = {}) {
  TempDir logs;
  const std::u16string outPath = logs / u"out.txt", errPath = logs / u"err.txt";
  CliRun r;
#ifdef _WIN32
  std::wstring line = Quote(CliPath());  // argv[0] as the program sees it
  for (const auto& a : args) line += L" " + Quote(a);
  HANDLE out = InheritableFile(outPath), err = InheritableFile(errPath);
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = nullptr;
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi = {};
  const std::u16string cli = CliPath();
  const std::wstring app(cli.begin(), cli.end());
  const std::wstring dir(cwd.begin(), cwd.end());
  if (CreateProcessW(app.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                     cwd.empty() ? nullptr : dir.c_str(), &si, &pi)) {
    // The peak is read while the program runs: not every system keeps it
    // for a process that has ended.
    for (int waited = 0; waited < 120000; waited += 10) {
      PROCESS_MEMORY_COUNTERS pmc = {};
      pmc.cb = sizeof(pmc);
      if (GetProcessMemoryInfo(pi.hProcess, &pmc, sizeof(pmc)))
        r.peakMemory = std::max<int64_t>(r.peakMemory, static_cast<int64_t>(pmc.PeakPagefileUsage));
      if (WaitForSingleObject(pi.hProcess, 10) != WAIT_TIMEOUT) break;
    }
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    r.status = static_cast<int>(code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  } else {
    ADD_FAILURE() << "cannot start " << U16ToUtf8(CliPath()) << ": " << GetLastError();
  }
  CloseHandle(out);
  CloseHandle(err);
#else
  std::vector<std::string> argv8 = {U16ToUtf8(CliPath())};
  for (const auto& a : args) argv8.push_back(U16ToUtf8(a));
  std::vector<char*> argv;
  for (auto& a : argv8) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string out8 = U16ToUtf8(outPath), err8 = U16ToUtf8(errPath), cwd8 = U16ToUtf8(cwd);
  const pid_t pid = fork();
  if (pid == 0) {
    const int o = open(out8.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err8.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int n = open("/dev/null", O_RDONLY);
    if (o < 0 || e < 0 || n < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || dup2(n, 0) < 0) _exit(127);
    if (!cwd8.empty() && chdir(cwd8.c_str()) != 0) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage = {};
  if (pid > 0 && wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  r.peakMemory = static_cast<int64_t>(usage.ru_maxrss) * 1024;
#endif
  r.out = test::ReadBytes(outPath);
  r.err = test::ReadBytes(errPath);
  return r;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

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
  EXPECT_TRUE(Has(r.out, "word/media/a.png\t2.9 KB\n")) << r.out;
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
