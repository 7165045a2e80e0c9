// The engine's errors: every one is an EngineError, a std::exception that
// carries a message for the user, in Chinese. A front end that catches
// EngineError (or std::exception) catches all of them.
#pragma once
#include <stdexcept>
#include <string>
#include <utility>

namespace pelmora {

class EngineError : public std::runtime_error {
 public:
  explicit EngineError(std::u16string message);
  const std::u16string& message() const { return message_; }

 private:
  std::u16string message_;
};

// The file is no document this program reads: no ZIP directory, or no
// compound file's header, allocation tables and directory. The job shows
// its refusal box for it; the message says why all the same.
class NotADocumentError : public EngineError {
 public:
  using EngineError::EngineError;
};

// The compound file's own structure (header, allocation tables, directory,
// a stream's sectors) cannot be read; reason is the short Chinese why.
class CompoundStructureError : public EngineError {
 public:
  explicit CompoundStructureError(std::u16string why) : EngineError(why), reason(std::move(why)) {}
  std::u16string reason;
};

}  // namespace pelmora
