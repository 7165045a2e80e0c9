// pelmora-cli: the extraction job for scripts and many documents at once.
// The same engine as the window; this host prints instead of showing boxes.
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "entry_filter.h"
#include "errors.h"
#include "fs.h"
#include "job.h"
#include "messages.h"
#include "size_text.h"
#include "text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace pelmora {
namespace {

enum ExitStatus { kExitOk = 0, kExitRefused = 1, kExitError = 2 };

const char16_t kUsage[] =
    u"用法：pelmora-cli [选项] 文档...\n"
    u"把 Office、WPS 和 OpenDocument 文档（.docx .xlsx .pptx .doc .xls .ppt .wps .et .dps .odt .ods .odp）\n"
    u"中的图片和其它媒体文件原样复制到文件夹中。\n"
    u"\n"
    u"  -o, --to 文件夹        保存图片的文件夹（未用 --same-name 时必须指定）\n"
    u"  -s, --same-name        每个文档保存到它旁边与它同名的文件夹\n"
    u"  -t, --types 类型列表   jpeg,png,tiff,bmp,gif,ico,wmf,emf,wmz,emz,svg,heif,webp 或 all（默认 all）\n"
    u"      --size1 范围       第一组大小范围，例如 \"1-5, 10-, 20+\"\n"
    u"      --unit1 单位       Byte、KB、MB 或 GB（默认 MB）\n"
    u"      --size2 范围       第二组大小范围\n"
    u"      --unit2 单位       Byte、KB、MB 或 GB（默认 MB）\n"
    u"      --no-space-check   不检查剩余空间（默认检查）\n"
    u"  -n, --dry-run          只列出将要提取的文件及其大小，不写入任何文件\n"
    u"  -h, --help             显示本帮助\n"
    u"\n"
    u"退出状态：0 全部成功；1 输入被拒绝；2 读取或写入时出错。\n";

const char16_t* const kUnits[] = {u"Byte", u"KB", u"MB", u"GB"};

// ---- output ---------------------------------------------------------------

#ifdef _WIN32
bool IsTerminal(HANDLE h) {
  DWORD mode;
  return GetConsoleMode(h, &mode) != 0;
}
void Write(FILE* stream, const std::u16string& text) {
  HANDLE h = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
  DWORD done;
  if (IsTerminal(h)) {
    WriteConsoleW(h, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
  } else {
    const std::string bytes = U16ToUtf8(text);
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
  }
}
bool StderrIsTerminal() { return IsTerminal(GetStdHandle(STD_ERROR_HANDLE)); }
#else
void Write(FILE* stream, const std::u16string& text) {
  const std::string bytes = U16ToUtf8(text);
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
  std::fflush(stream);
}
bool StderrIsTerminal() { return isatty(STDERR_FILENO) != 0; }
#endif

// Box texts break lines with a bare carriage return; a terminal wants "\n".
std::u16string AsLines(std::u16string text) {
  for (char16_t& c : text)
    if (c == u'\r') c = u'\n';
  return text;
}

// ---- options --------------------------------------------------------------

struct Options {
  std::u16string target;
  bool sameName = false;
  bool checkFreeSpace = true;
  bool dryRun = false;
  bool help = false;
  FilterSnapshot filter;
  std::vector<std::u16string> documents;
};

struct UsageError {
  std::u16string message;
};

std::vector<std::u16string> SplitList(const std::u16string& list) {
  std::vector<std::u16string> items;
  std::u16string item;
  for (char16_t c : list + u",") {
    if (c == u',' || c == u'，') {
      item = TrimChars(item, u" ");
      if (!item.empty()) items.push_back(item);
      item.clear();
    } else {
      item += c;
    }
  }
  return items;
}

void ParseTypes(const std::u16string& list, FilterSnapshot& filter) {
  filter.allTypes = false;
  filter.types.fill(false);
  const std::vector<std::u16string> items = SplitList(list);
  if (items.empty()) throw UsageError{u"--types 需要至少一个图片类型"};
  for (const std::u16string& name : items) {
    if (EqualsNoCaseAscii(name, u"all")) {
      filter.allTypes = true;
      continue;
    }
    bool found = false;
    for (size_t i = 0; i < TypeBoxes().size(); ++i) {
      if (EqualsNoCaseAscii(name, TypeBoxes()[i].caption)) {
        filter.types[i] = true;
        found = true;
      }
    }
    if (!found)
      throw UsageError{u"未知的图片类型：" + name +
                       u"\n可用的类型：jpeg,png,tiff,bmp,gif,ico,wmf,emf,wmz,emz,svg,heif,webp 或 all"};
  }
}

std::u16string ParseUnit(const std::u16string& text) {
  for (const char16_t* unit : kUnits)
    if (EqualsNoCaseAscii(text, unit)) return unit;
  throw UsageError{u"未知的大小单位：" + text + u"\n可用的单位：Byte、KB、MB、GB"};
}

Options ParseArguments(const std::vector<std::u16string>& args) {
  Options o;
  bool onlyDocuments = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::u16string arg = args[i];
    if (onlyDocuments || arg.size() < 2 || arg[0] != u'-') {
      o.documents.push_back(arg);
      continue;
    }
    if (arg == u"--") {
      onlyDocuments = true;
      continue;
    }
    // "--name=value" carries its value inside.
    std::u16string inlineValue;
    bool hasInline = false;
    if (arg.compare(0, 2, u"--") == 0) {
      const size_t eq = arg.find(u'=');
      if (eq != std::u16string::npos) {
        inlineValue = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        hasInline = true;
      }
    }
    auto value = [&]() -> std::u16string {
      if (hasInline) return inlineValue;
      if (i + 1 >= args.size()) throw UsageError{u"选项 " + arg + u" 缺少参数"};
      return args[++i];
    };
    auto flag = [&]() {
      if (hasInline) throw UsageError{u"选项 " + arg + u" 不带参数"};
    };
    if (arg == u"-o" || arg == u"--to") o.target = value();
    else if (arg == u"-s" || arg == u"--same-name") { flag(); o.sameName = true; }
    else if (arg == u"-t" || arg == u"--types") ParseTypes(value(), o.filter);
    else if (arg == u"--size1") o.filter.range1 = value();
    else if (arg == u"--unit1") o.filter.unit1 = ParseUnit(value());
    else if (arg == u"--size2") o.filter.range2 = value();
    else if (arg == u"--unit2") o.filter.unit2 = ParseUnit(value());
    else if (arg == u"--no-space-check") { flag(); o.checkFreeSpace = false; }
    else if (arg == u"-n" || arg == u"--dry-run") { flag(); o.dryRun = true; }
    else if (arg == u"-h" || arg == u"--help") { flag(); o.help = true; }
    else throw UsageError{u"未知选项：" + arg};
  }
  if (!o.help && o.documents.empty()) throw UsageError{u"没有指定要处理的文档"};
  return o;
}

// ---- the job's host -------------------------------------------------------

class ConsoleHost : public JobHost {
 public:
  ConsoleHost(const Options& options, bool showProgress) : options_(options), showProgress_(showProgress) {}

  int ShowBox(const BoxMessage& box) override {
    // The report is printed by the caller, shortened; refusals go to stderr.
    if (box.box == Box::Report) return kAnswerNo;
    ClearProgress();
    Write(stderr, AsLines(box.text) + u"\n");
    return kAnswerOk;
  }
  void Refused(JobField) override {}
  FilterSnapshot ReadFilter() override { return options_.filter; }

  void OnEntry(const std::u16string& name, int64_t size) override {
    ++entries_;
    if (options_.dryRun) {
      ClearProgress();
      Write(stdout, name + u"\t" + FormatByteSize(1, size) + u"\n");
      return;
    }
    if (!showProgress_) return;
    const int64_t now = TickCountMs();
    if (now - lastProgress_ < 200) return;
    lastProgress_ = now;
    // Plain blanks wipe the previous line: older Windows consoles show
    // terminal escape codes as they are.
    const std::u16string line = u"正在提取第 " + ToU16(entries_) + u" 个文件：" + name;
    const size_t pad = progressWidth_ > line.size() ? progressWidth_ - line.size() : 0;
    Write(stderr, u"\r" + line + std::u16string(pad, u' '));
    progressWidth_ = line.size();
  }

  void ClearProgress() {
    if (progressWidth_ == 0) return;
    // Chinese characters take two columns.
    Write(stderr, u"\r" + std::u16string(progressWidth_ * 2, u' ') + u"\r");
    progressWidth_ = 0;
  }

 private:
  const Options& options_;
  bool showProgress_;
  long long entries_ = 0;
  int64_t lastProgress_ = 0;
  size_t progressWidth_ = 0;  // characters of the progress line on screen, 0 when none
};

int RunDocument(const Options& o, const std::u16string& document, bool withHeading) {
  JobInput input;
  input.startTick = TickCountMs();
  input.sourceText = document;
  input.targetText = o.target;
  input.sameNameFolder = o.sameName;
  input.checkFreeSpace = o.checkFreeSpace;
  input.dryRun = o.dryRun;
  if (withHeading) Write(stdout, u"== " + document + u"\n");
  ConsoleHost host(o, StderrIsTerminal());
  try {
    const JobResult r = RunExtractionJob(input, host);
    host.ClearProgress();
    if (r.outcome != JobOutcome::Done) return kExitRefused;
    Write(stdout, AsLines(ReportSummary(r.count, r.total, r.elapsedMs)) + u"\n");
    return kExitOk;
  } catch (const EngineError& e) {
    host.ClearProgress();
    Write(stderr, e.message() + u"\n");
    return kExitError;
  }
}

int Run(const std::vector<std::u16string>& args) {
  Options o;
  try {
    o = ParseArguments(args);
  } catch (const UsageError& e) {
    Write(stderr, e.message + u"\n用 --help 查看用法。\n");
    return kExitRefused;
  }
  if (o.help) {
    Write(stdout, kUsage);
    return kExitOk;
  }
  int worst = kExitOk;
  for (const std::u16string& document : o.documents) {
    const int status = RunDocument(o, document, o.documents.size() > 1);
    if (status > worst) worst = status;
  }
  return worst;
}

}  // namespace
}  // namespace pelmora

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  std::vector<std::u16string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
  return pelmora::Run(args);
}
#else
int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  std::vector<std::u16string> args;
  for (int i = 1; i < argc; ++i) args.push_back(pelmora::Utf8ToU16(argv[i]));
  return pelmora::Run(args);
}
#endif
