// The corpus LibreOffice wrote (tests/fixtures/corpus): every document goes
// through the whole job, and every source picture the document holds, as
// listed in the corpus's manifest, must come out of it. Pictures kept as they
// were are compared byte for byte, WMF by its records after the placeable
// header the program writes, and pictures LibreOffice re-encoded by what the
// document holds (size and CRC-32; a DIB after the bitmap file header the
// program writes). A picture marked as a known gap may be missing, and must
// be: once it comes out, the mark goes.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "errors.h"
#include "fixtures.h"
#include "fs/paths.h"
#include "job/job.h"
#include "text/text.h"

namespace pelmora {
namespace {

using test::RecordingHost;
using test::TempDir;

int64_t PlentyOfSpace(char16_t) { return int64_t{1} << 40; }
int64_t PlentyOfSpaceFor(const std::u16string&) { return int64_t{1} << 40; }

std::u16string CorpusPath(const std::string& name) { return test::SourceTreeFile(PELMORA_CORPUS_DIR, name); }

struct Held {
  std::string document, picture, where, compare, form;
  size_t size = 0;
  uint32_t crc = 0;
  std::string knownGap;  // why the picture may be missing; empty: it may not
};

std::vector<Held> ReadManifest() {
  std::vector<Held> rows;
  std::istringstream in(test::ReadBytes(CorpusPath("expected.tsv")));
  std::string line;
  bool header = true;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (header) {
      header = false;
      continue;
    }
    std::vector<std::string> f;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) f.push_back(cell);
    if (f.size() == 7) f.emplace_back();  // no known gap: the line ends after the CRC
    if (f.size() != 8) {
      ADD_FAILURE() << "expected.tsv: a line of " << f.size() << " fields: " << line;
      continue;
    }
    rows.push_back({f[0], f[1], f[2], f[3], f[4], std::stoul(f[5]), static_cast<uint32_t>(std::stoul(f[6], nullptr, 16)),
                    f[7]});
  }
  return rows;
}

uint32_t Crc(const std::string& bytes) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

bool HasIt(const Held& row, const std::string& source, const std::vector<std::string>& written) {
  for (const std::string& out : written) {
    if (row.compare == "bytes") {
      if (out == source) return true;
    } else if (row.compare == "records") {
      if (out.size() > 22 && source.size() > 22 && out.compare(22, std::string::npos, source, 22, std::string::npos) == 0)
        return true;
    } else if (row.compare == "pixels") {
      if (out.size() == row.size && Crc(out) == row.crc) return true;
      if (row.form == "dib" && out.size() == row.size + 14 && out.compare(0, 2, "BM") == 0 &&
          Crc(out.substr(14)) == row.crc)
        return true;
    } else {
      ADD_FAILURE() << "expected.tsv: no such comparison: " << row.compare;
      return false;
    }
  }
  return false;
}

TEST(Corpus, EverySourcePictureADocumentHoldsComesOut) {
  const std::vector<Held> manifest = ReadManifest();
  ASSERT_FALSE(manifest.empty()) << "expected.tsv is missing or empty";
  std::map<std::string, std::vector<const Held*>> byDocument;
  for (const Held& row : manifest) byDocument[row.document].push_back(&row);
  // Every document of the corpus is in the manifest, so none goes untested.
  for (const std::u16string& name : test::ListFolder(CorpusPath("documents")))
    EXPECT_EQ(byDocument.count(U16ToUtf8(name)), 1u) << U16ToUtf8(name) << " is not in expected.tsv";

  for (const auto& [document, rows] : byDocument) {
    SCOPED_TRACE(document);
    TempDir dir;
    JobInput in;
    in.sourceText = CorpusPath("documents/" + document);
    in.targetText = dir / u"out";
    in.startTick = TickCountMs();
    in.freeSpace.drive = PlentyOfSpace;
    in.freeSpace.volume = PlentyOfSpaceFor;
    RecordingHost host;
    try {
      RunExtractionJob(in, host);
    } catch (const EngineError& e) {
      ADD_FAILURE() << document << ": " << U16ToUtf8(e.message());
      continue;
    }
    std::vector<std::string> written;
    for (const std::u16string& name : test::ListFolder(dir / u"out"))
      written.push_back(test::ReadBytes(JoinPath(dir / u"out", name)));
    for (const Held* row : rows) {
      const std::string source = test::ReadBytes(CorpusPath("pictures/" + row->picture));
      ASSERT_FALSE(source.empty()) << row->picture << " is not in the corpus's pictures";
      const bool has = HasIt(*row, source, written);
      if (row->knownGap.empty()) {
        EXPECT_TRUE(has) << document << ": " << row->picture << " (" << row->where << ", held as " << row->form
                         << ", compared by " << row->compare << ") did not come out";
      } else {
        EXPECT_FALSE(has) << document << ": " << row->picture << " comes out now: remove its known-gap mark ("
                          << row->knownGap << ") from expected.tsv";
      }
    }
  }
}

}  // namespace
}  // namespace pelmora
