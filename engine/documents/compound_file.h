// Opening a compound file for libolecf through the document's file, opened
// once (other readers yes, other writers no), with reads through a window of
// up to 1 MiB, since libolecf asks for one 512-byte sector at a time.
#pragma once
#include <libolecf.h>

#include <cstdint>
#include <string>

#include "fs/read_only_file.h"
#include "documents/compound_directory_check.h"

namespace pelmora {

class CompoundFile {
 public:
  // Check File() for whether the file opened and its header, allocation
  // tables and directory could be read; a directory past CompoundBounds is
  // refused before libolecf reads it.
  // file stays open, and is not moved, while this lives.
  explicit CompoundFile(ReadOnlyFile& file);
  ~CompoundFile();
  CompoundFile(const CompoundFile&) = delete;
  CompoundFile& operator=(const CompoundFile&) = delete;

  libolecf_file_t* File() const { return file_; }
  // Which streams at the root have chains that cannot be followed whole.
  const CompoundCheck& Check() const { return check_; }

 private:
  libolecf_file_t* file_ = nullptr;
  intptr_t* io_ = nullptr;  // the library's handle over our file access
  CompoundCheck check_;
};

}  // namespace pelmora
