// What a document is by its first bytes: a ZIP archive (Office Open XML,
// OpenDocument) or a compound file (the older binary formats of Office and
// WPS). The name only says what the user expects; the bytes decide.
#pragma once
#include <cstddef>
#include <string>

namespace pelmora {

enum class Container { Unknown, Zip, Compound };

// The kind the head of a file shows: the ZIP local header signature in its
// first 4 bytes or the compound-file signature in its first 8.
Container ContainerOf(const unsigned char* head, size_t size);

// The kind of the file at path, read with others allowed to read too;
// Unknown when it cannot be read.
Container SniffContainer(const std::u16string& path);

}  // namespace pelmora
