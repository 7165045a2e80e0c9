// Why an entry could not be written, as the error that names it: the same
// words whichever reader or writer met the fault.
#pragma once
#include <string>

namespace pelmora {

enum class EntryFault { Crc, Length, Data, Encrypted, Method, Read, CreateTemp, Write, Replace };

// Throws EngineError "<what happened><entry name>（<reason>）".
[[noreturn]] void ThrowEntryFault(EntryFault fault, const std::u16string& entryName);

}  // namespace pelmora
