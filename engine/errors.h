// The one error type the engine raises: a message for the user, in Chinese.
#pragma once
#include <stdexcept>
#include <string>

namespace pelmora {

class EngineError : public std::runtime_error {
 public:
  explicit EngineError(std::u16string message);
  const std::u16string& message() const { return message_; }

 private:
  std::u16string message_;
};

}  // namespace pelmora
