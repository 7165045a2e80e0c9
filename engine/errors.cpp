#include "errors.h"

#include <utility>

#include "text/text.h"

namespace pelmora {

EngineError::EngineError(std::u16string message)
    : std::runtime_error(U16ToUtf8(message)), message_(std::move(message)) {}

}  // namespace pelmora
