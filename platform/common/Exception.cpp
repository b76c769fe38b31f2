/*
 * Keeps each message twice: converted by ToNative for what(), and unchanged in message_.
 */
#include "platform/Exception.h"

#include "platform/Text.h"

namespace platform {

Exception::Exception(std::u16string message)
    : std::runtime_error(ToNative(message)), message_(std::move(message)) {}

}  // namespace platform
