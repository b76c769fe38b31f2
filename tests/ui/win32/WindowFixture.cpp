#include "WindowFixture.h"

#include <algorithm>

namespace ui::win32::testing {

std::string Utf8(const std::u16string& text) {
  std::string result;
  for (const char16_t c : text) result += c < 0x80 ? static_cast<char>(c) : '?';
  return result;
}

std::string Name(TControl control) { return form::Name(control); }

RECT PlaceInParent(HWND control) {
  RECT rect;
  ::GetWindowRect(control, &rect);
  ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

std::u16string ClassName(HWND window) {
  wchar_t name[256] = {};
  ::GetClassNameW(window, name, 256);
  return platform::FromWide(name);
}

void WindowTest::SetUp() {
  TMessageLoop::ResetQuit();
  TMessageLoop::SetIdleHandler([this] { events_.Idle(); });
  window_ = std::make_unique<TMainWindow>(events_);
  window_->Show(SW_SHOWNORMAL);
  Settle();
}

void WindowTest::TearDown() {
  window_.reset();
  TMessageLoop::SetIdleHandler({});
  // A quit message left in the queue would end the next test's loops.
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
  TMessageLoop::ResetQuit();
}

void WindowTest::Settle() {
  const int before = events_.IdleRuns;
  TMessageLoop::RequestIdle();
  // The loop returns once the idle refresh has run after the last message.
  TMessageLoop::Run([&] { return events_.IdleRuns > before; });
  TMessageLoop::ServePending();
}

}  // namespace ui::win32::testing
