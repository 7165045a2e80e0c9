// Fuzzes the older binary documents through the whole job. The first byte
// picks what the rest is: 0 the whole compound file (libolecf's reading and
// everything after it), 1 a presentation's Pictures stream, 2 a Word table
// stream and Data stream, 3 a workbook stream of BIFF records (the store
// walks, with the container made well-formed around them). Nothing may
// crash, hang or appear outside the scratch folder.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "compound_fixtures.h"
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
    char tmpl[] = "/tmp/pelmora-compound-fuzz-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    return std::string(tmpl);
  }();
  return root;
}

// The scratch folder may hold only files; the root only it and the document.
void CheckAndClear(const std::string& root) {
  DIR* d = opendir(root.c_str());
  if (!d) std::abort();
  while (dirent* e = readdir(d)) {
    const std::string n = e->d_name;
    if (n != "." && n != ".." && n != "doc.ppt" && n != "out") std::abort();
  }
  closedir(d);
  const std::string out = root + "/out";
  if (DIR* o = opendir(out.c_str())) {
    while (dirent* e = readdir(o)) {
      const std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      struct stat st;
      if (lstat((out + "/" + n).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) std::abort();
      unlink((out + "/" + n).c_str());
    }
    closedir(o);
    rmdir(out.c_str());
  }
}

std::string Document(const uint8_t* data, size_t size) {
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0: return rest;
    case 1: return pelmora::test::Presentation(rest).bytes;
    case 2: {
      const size_t half = rest.size() / 2;
      return pelmora::test::WordDocument(rest.substr(0, half), rest.substr(half)).bytes;
    }
    default: return pelmora::test::Workbook(rest).bytes;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string root = Root();
  const std::string doc = root + "/doc.ppt";
  const std::string bytes = Document(data, size);
  FILE* f = std::fopen(doc.c_str(), "wb");
  if (!f) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);

  pelmora::JobInput in;
  in.sourceText = pelmora::Utf8ToU16(doc);
  in.targetText = pelmora::Utf8ToU16(root + "/out");
  QuietHost host;
  try {
    pelmora::RunExtractionJob(in, host);
  } catch (const pelmora::EngineError&) {
    // A clear error is a fine answer to a broken document.
  }
  CheckAndClear(root);
  unlink(doc.c_str());
  return 0;
}
