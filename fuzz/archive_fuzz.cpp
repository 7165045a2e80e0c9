// Fuzzes the whole extraction: the input is written as a document, then the
// job runs on it into a scratch folder, with every type and a size filter
// that changes between entries. Whatever the input, nothing may crash and no
// file may appear outside the scratch folder.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "errors.h"
#include "job.h"
#include "text.h"

namespace {

class QuietHost : public pelmora::JobHost {
 public:
  int ShowBox(const pelmora::BoxMessage&) override { return pelmora::kAnswerNo; }
  void Refused(pelmora::JobField) override {}
  pelmora::FilterSnapshot ReadFilter() override {
    pelmora::FilterSnapshot f;
    if (++calls_ % 3 == 0) f.range1 = u"0-1, 2+";
    return f;
  }

 private:
  int calls_ = 0;
};

std::string Root() {
  static std::string root = [] {
    char tmpl[] = "/tmp/pelmora-fuzz-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    return std::string(tmpl);
  }();
  return root;
}

void RemoveTree(const std::string& path) {
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      std::string p = path + "/" + n;
      struct stat st;
      if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) RemoveTree(p);
      else unlink(p.c_str());
    }
    closedir(d);
  }
  rmdir(path.c_str());
}

// The root may hold only the document and the scratch folder, which holds only files.
void CheckNothingEscaped(const std::string& root) {
  DIR* d = opendir(root.c_str());
  if (!d) std::abort();
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != ".." && n != "doc.pptx" && n != "out") std::abort();
  }
  closedir(d);
  if (DIR* o = opendir((root + "/out").c_str())) {
    while (dirent* e = readdir(o)) {
      std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      struct stat st;
      if (lstat((root + "/out/" + n).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) std::abort();
    }
    closedir(o);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string root = Root();
  const std::string doc = root + "/doc.pptx";
  FILE* f = std::fopen(doc.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);

  pelmora::JobInput in;
  in.sourceText = pelmora::Utf8ToU16(doc);
  in.targetText = pelmora::Utf8ToU16(root + "/out");
  in.checkFreeSpace = true;
  QuietHost host;
  try {
    pelmora::RunExtractionJob(in, host);
  } catch (const pelmora::EngineError&) {
    // A clear error is a fine answer to a broken document.
  }
  CheckNothingEscaped(root);
  RemoveTree(root + "/out");
  unlink(doc.c_str());
  return 0;
}
