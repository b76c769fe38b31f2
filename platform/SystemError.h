#pragma once
// The calling thread's last error code and the system's text for a code,
// and both as a value that a failing call gives back. On POSIX the codes are
// errno values.

#include <optional>
#include <string>

namespace platform {

// A link that the running account may not follow (see FileSystem.h). Outside
// the system's own codes: bit 29 marks a code an application defines.
constexpr int kErrorLinkNotFollowed = 0x20000001;
// A file that is only read or appended turned out to be a pipe, socket or
// device: another account may have put one at the name, and opening it could
// wait for ever or act on the device.
constexpr int kErrorNotRegularFile = 0x20000002;

// Whether the code says that a path names nothing (no such file, a part of it
// not a folder, or a folder where a file was looked for).
bool IsNotFoundError(int code);

int GetLastError();
void SetLastError(int code);

// The system's message for the code, with trailing blanks, control characters
// and full stops cut.
std::u16string SysErrorMessage(int code);

// Why a call of the system's failed, as a value: taken where the call failed,
// so that nobody has to remember later which thread's last error to read.
class TSystemError {
 public:
  constexpr explicit TSystemError(int code) : code_(code) {}
  // The calling thread's last error, now.
  static TSystemError Last() { return TSystemError(GetLastError()); }

  constexpr int Code() const { return code_; }
  bool IsNotFound() const { return IsNotFoundError(code_); }
  // The system's text for it, as SysErrorMessage gives it.
  std::u16string Text() const { return SysErrorMessage(code_); }
  constexpr bool operator==(const TSystemError&) const = default;

 private:
  int code_;
};

// What a call that can fail gives back: success, or the error that stopped
// it. It tests true when the call succeeded. A failing call also leaves the
// code as the thread's last error, as the system's own calls do.
class TStatus {
 public:
  TStatus() = default;  // success
  TStatus(TSystemError error)
      : error_(error) {}  // NOLINT(google-explicit-constructor): a failure is a status
  // Success, or the thread's last error when the call did not succeed.
  static TStatus FromLast(bool succeeded) { return succeeded ? TStatus() : TStatus(TSystemError::Last()); }

  explicit operator bool() const { return !error_; }
  // Only of a failure.
  const TSystemError& Error() const { return *error_; }

 private:
  std::optional<TSystemError> error_;
};

}  // namespace platform
