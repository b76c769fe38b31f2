#pragma once
// Failures that reach the application's error box: a wide message.

#include <stdexcept>
#include <string>

namespace platform {

class Exception : public std::runtime_error {
 public:
  explicit Exception(std::u16string message);
  const std::u16string& Message() const { return message_; }

 private:
  std::u16string message_;
};

// "'%s' is not a valid integer value" and other conversion failures.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// Settings store failures ("Failed to set data for '%s'", ...).
class ERegistryException : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace platform
