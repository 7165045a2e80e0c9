// Writes a presentation twice with the same 200 MB of pictures: as .pptx
// (a ZIP archive, pictures in ppt/media) and as .ppt (a compound file, the
// pictures as JPEG records of its Pictures stream), to measure the older
// format's path against the newer one's on the same bytes.
#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "compound_fixtures.h"

namespace {

constexpr int kPictures = 100;
constexpr size_t kPictureSize = 2 << 20;

std::string PictureBytes(int n) {
  std::string s(kPictureSize, '\0');
  uint64_t x = 0x9E3779B97F4A7C15ull * static_cast<uint64_t>(n + 1);
  for (size_t i = 0; i < s.size(); ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    s[i] = static_cast<char>(x);
  }
  s[0] = '\xFF', s[1] = '\xD8', s[2] = '\xFF';  // starts like a JPEG
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_ppt_twin OUTPUT.pptx OUTPUT.ppt\n");
    return 2;
  }
  std::vector<std::string> pictures;
  for (int i = 0; i < kPictures; ++i) pictures.push_back(PictureBytes(i));

  int error = 0;
  zip_t* za = zip_open(argv[1], ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!za) return 1;
  for (int i = 0; i < kPictures; ++i) {
    zip_source_t* src = zip_source_buffer(za, pictures[i].data(), pictures[i].size(), 0);
    const std::string name = "ppt/media/image" + std::to_string(i + 1) + ".jpeg";
    if (!src || zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) return 1;
  }
  if (zip_close(za) != 0) return 1;

  std::string stream;
  for (int i = 0; i < kPictures; ++i) stream += pelmora::test::JpegBlip(static_cast<uint32_t>(i + 1), pictures[i]);
  pictures.clear();
  const std::string ppt = pelmora::test::Presentation(stream).bytes;
  FILE* f = std::fopen(argv[2], "wb");
  if (!f || std::fwrite(ppt.data(), 1, ppt.size(), f) != ppt.size()) return 1;
  return std::fclose(f) == 0 ? 0 : 1;
}
