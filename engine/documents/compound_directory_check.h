// A compound file's own look at its header, allocation tables and
// directory before libolecf reads them: a directory libolecf cannot take
// safely (too many entries, a sibling tree too deep for its recursion, a
// cycle, an id that points nowhere) refuses the file, and the sector chains
// of the streams at the root are walked once, so that a stream whose chain
// loops back, runs out early or is shared is known as damaged before a
// reader gets bytes from it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "documents/byte_source.h"

namespace pelmora {

// Bounds no real document reaches, each with why in the .cpp.
struct CompoundBounds {
  static const uint32_t kMaxEntries;
  static const uint32_t kMaxDepth;
};

struct CompoundCheck {
  // False: the directory is past the bounds or cannot be followed; the file
  // is refused as a compound file that cannot be read.
  bool readable = false;
  // Streams at the root whose sectors cannot be followed whole: a sector
  // met twice, a chain shorter than the stream, an id outside the file.
  std::vector<std::u16string> damagedStreams;

  // Whether a root stream of that name (ASCII, compared as libolecf may,
  // regardless of case) is one of the damaged ones.
  bool IsDamaged(const char* name) const;
};

// Reads the header, the FAT and the directory of file, in time and memory
// linear in its size; never recursive.
CompoundCheck CheckCompoundFile(ByteSource& file);

}  // namespace pelmora
