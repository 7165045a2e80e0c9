// Opening a compound file for libolecf through the document's file, opened
// once (other readers yes, other writers no), with reads through a window of
// up to 1 MiB, since libolecf asks for one 512-byte sector at a time.
#pragma once
#include <libolecf.h>

#include <cstdint>
#include <string>

#include "fs/read_only_file.h"

namespace pelmora {

class CompoundFile {
 public:
  // Check File() for whether the file opened and its header, allocation
  // tables and directory could be read.
  // file stays open, and is not moved, while this lives.
  explicit CompoundFile(ReadOnlyFile& file);
  ~CompoundFile();
  CompoundFile(const CompoundFile&) = delete;
  CompoundFile& operator=(const CompoundFile&) = delete;

  libolecf_file_t* File() const { return file_; }

 private:
  libolecf_file_t* file_ = nullptr;
  intptr_t* io_ = nullptr;  // the library's handle over our file access
};

}  // namespace pelmora
