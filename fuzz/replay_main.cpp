// Runs a fuzz target's entry point once per saved input, without libFuzzer,
// so the ordinary test build replays the seeds and every crash fuzzing has
// kept. Arguments are files or folders (read whole, in name order); a folder
// that does not exist yet holds no crash and is passed over. Fails when
// nothing at all was replayed, so a wrong path cannot pass unnoticed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> InputsUnder(const fs::path& arg) {
  std::vector<fs::path> inputs;
  std::error_code ec;
  if (fs::is_regular_file(arg, ec)) {
    inputs.push_back(arg);
  } else if (fs::is_directory(arg, ec)) {
    for (const auto& e : fs::recursive_directory_iterator(arg, ec))
      if (e.is_regular_file(ec) && e.path().filename().string()[0] != '.') inputs.push_back(e.path());
    std::sort(inputs.begin(), inputs.end());
  }
  return inputs;
}

}  // namespace

int main(int argc, char** argv) {
  int replayed = 0;
  for (int i = 1; i < argc; ++i) {
    for (const fs::path& p : InputsUnder(argv[i])) {
      std::ifstream in(p, std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "replay: cannot read %s\n", p.c_str());
        return 1;
      }
      const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::printf("replay: %s (%zu bytes)\n", p.c_str(), bytes.size());
      std::fflush(stdout);  // names the input that crashes, should one
      LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      ++replayed;
    }
  }
  std::printf("replay: %d inputs\n", replayed);
  return replayed > 0 ? 0 : 1;
}
