// Opening a compound file for libolecf through our own file access: the
// same sharing as a ZIP document (other readers yes, other writers no) and
// reads through a 1 MiB window, since libolecf asks for one 512-byte sector
// at a time and a system call per sector would dominate the copy.
#pragma once
#include <libolecf.h>

#include <cstdint>
#include <string>

#include "compound_directory_check.h"

namespace pelmora {

class CompoundFile {
 public:
  // Check File() for whether the file opened and its header, allocation
  // tables and directory could be read; a directory past CompoundBounds is
  // refused before libolecf reads it.
  explicit CompoundFile(const std::u16string& path);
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
