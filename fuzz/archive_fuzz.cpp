// Fuzzes the whole extraction: the input is written as a document, then the
// job runs on it into a scratch folder, with every type and a size filter
// that changes between entries. Whatever the input, nothing may crash and no
// file may appear outside the scratch folder.
#include <cstdint>
#include <string>

#include "job_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pelmora_fuzz::RunJobOn("doc.pptx", std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
