// pelmora-cli: the extraction job for scripts and many documents at once.
// The same engine as the window; this host prints instead of showing boxes.
#include <clocale>
#include <string>
#include <vector>

#include "batch.h"
#include "console.h"
#include "documents.h"
#include "options.h"
#include "text/text.h"

namespace pelmora::cli {
namespace {

int Run(const std::vector<std::u16string>& args) {
  Options o;
  try {
    o = ParseArguments(args);
  } catch (const UsageError& e) {
    Write(Stream::Err, e.message + u"\n用 --help 查看用法。\n");
    return kExitRefused;
  }
  if (o.help) {
    Write(Stream::Out, kUsage);
    return kExitOk;
  }
  for (const std::u16string& warning : o.warnings) Write(Stream::Err, warning + u"\n");
  CatchInterrupt();
  const int status = RunBatch(o, CollectDocuments(o.documents, o.recursive));
  MarkFinished();
  return status;
}

}  // namespace
}  // namespace pelmora::cli

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  std::vector<std::u16string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
  return pelmora::cli::Run(args);
}
#else
int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  std::vector<std::u16string> args;
  for (int i = 1; i < argc; ++i) args.push_back(pelmora::Utf8ToU16(argv[i]));
  return pelmora::cli::Run(args);
}
#endif
