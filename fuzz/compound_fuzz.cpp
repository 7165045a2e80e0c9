// Fuzzes the older binary documents through the whole job. The first byte
// picks what the rest is: 0 the whole compound file (libolecf's reading and
// everything after it), 1 a presentation's Pictures stream, 2 a Word table
// stream and Data stream, 3 a workbook stream of BIFF records (the store
// walks, with the container made well-formed around them). Nothing may
// crash, hang or appear outside the scratch folder.
#include <cstdint>
#include <string>

#include "compound_fixtures.h"
#include "job_harness.h"

namespace {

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
  pelmora_fuzz::RunJobOn("doc.ppt", Document(data, size));
  return 0;
}
