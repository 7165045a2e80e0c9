// What a document is by its first bytes: a ZIP archive (Office Open XML,
// OpenDocument) or a compound file (the older binary formats of Office and
// WPS). The name only says what the user expects; the bytes decide.
#pragma once
#include <cstddef>

#include "fs/read_only_file.h"

namespace pelmora {

enum class Container { Unknown, Zip, Compound };

// The kind the head of a file shows: the ZIP local header signature in its
// first 4 bytes or the compound-file signature in its first 8.
Container ContainerOf(const unsigned char* head, size_t size);

// The kind of an open file, from its first bytes; Unknown when they cannot be read.
Container ContainerOfFile(ReadOnlyFile& file);

}  // namespace pelmora
