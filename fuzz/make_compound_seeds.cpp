// Seeds for compound_fuzz from the committed LibreOffice documents: each
// whole file (first byte 0) and the streams the store walks read (1 the
// Pictures stream, 2 Word's table and Data streams, 3 a Workbook stream).
#include <libolecf.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string ReadFile(const std::string& path) {
  std::string s;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

std::string Stream(const std::string& path, const char* name) {
  libolecf_file_t* file = nullptr;
  libolecf_item_t *root = nullptr, *item = nullptr;
  std::string data;
  if (libolecf_file_initialize(&file, nullptr) == 1 && libolecf_file_open(file, path.c_str(), LIBOLECF_OPEN_READ, nullptr) == 1 &&
      libolecf_file_get_root_item(file, &root, nullptr) == 1 &&
      libolecf_item_get_sub_item_by_utf8_name(root, reinterpret_cast<const uint8_t*>(name), std::strlen(name), &item,
                                              nullptr) == 1) {
    uint32_t size = 0;
    libolecf_item_get_size(item, &size, nullptr);
    data.resize(size);
    if (size && libolecf_stream_read_buffer(item, reinterpret_cast<uint8_t*>(&data[0]), size, nullptr) != size) data.clear();
  }
  if (item) libolecf_item_free(&item, nullptr);
  if (root) libolecf_item_free(&root, nullptr);
  if (file) {
    libolecf_file_close(file, nullptr);
    libolecf_file_free(&file, nullptr);
  }
  return data;
}

void Write(const std::string& dir, const std::string& name, char mode, const std::string& data) {
  if (FILE* f = std::fopen((dir + "/" + name).c_str(), "wb")) {
    std::fputc(mode, f);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_compound_seeds FIXTURES_FOLDER CORPUS_FOLDER\n");
    return 2;
  }
  const std::string in = argv[1], out = argv[2];
  for (const char* kind : {"doc", "xls", "ppt"}) Write(out, std::string("whole-") + kind, 0, ReadFile(in + "/pictures." + kind));
  Write(out, "pictures-stream", 1, Stream(in + "/pictures.ppt", "Pictures"));
  const std::string table = Stream(in + "/pictures.doc", "1Table");
  Write(out, "word-streams", 2, table + Stream(in + "/pictures.doc", "Data"));
  Write(out, "workbook", 3, Stream(in + "/pictures.xls", "Workbook"));
  // Sheets with backgrounds, one continued.
  Write(out, "workbook-sheets", 3, Stream(in + "/sheet-pictures.xls", "Workbook"));
  return 0;
}
