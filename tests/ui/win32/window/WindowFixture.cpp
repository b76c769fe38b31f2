/*
 * Opens a real main window for each test and serves its message loop until nothing is left to do.
 * SetUp routes the loop's idle call into the recording events object, whose idle counter tells
 * Settle when a refresh has run. The free functions turn ids, texts and window handles into values
 * a test can compare.
 */
#include "WindowFixture.h"

#include <algorithm>

namespace ui::win32::testing {

std::string Utf8(const std::u16string& text) {
  std::string result;
  // Each UTF-16 unit from 0x80 up gives one '?', so a character stored as a surrogate pair gives
  // two.
  for (const char16_t c : text) result += c < 0x80 ? static_cast<char>(c) : '?';
  return result;
}

std::string Name(TId control) {
  switch (control) {
#define TARNIVOX_NAME(id) \
  case TId::id: return #id;
    TARNIVOX_NAME(LblSource)
    TARNIVOX_NAME(BEdtSourcePath)
    TARNIVOX_NAME(LblDestination)
    TARNIVOX_NAME(BEdtDestinationPath)
    TARNIVOX_NAME(LblMaxAge)
    TARNIVOX_NAME(EdtMaxAge)
    TARNIVOX_NAME(LblDays)
    TARNIVOX_NAME(LblLogFile)
    TARNIVOX_NAME(BEdtLogFile)
    TARNIVOX_NAME(BtnStart)
    TARNIVOX_NAME(ProgressBar1)
    TARNIVOX_NAME(StatusBar)
    TARNIVOX_NAME(PnlDateTime)
    TARNIVOX_NAME(LblStartDate)
    TARNIVOX_NAME(LblStartTime)
    TARNIVOX_NAME(LblEndDate)
    TARNIVOX_NAME(LblEndTime)
    TARNIVOX_NAME(CbxUseDateTime)
    TARNIVOX_NAME(DtpStartDate)
    TARNIVOX_NAME(DtpStartTime)
    TARNIVOX_NAME(DtpEndDate)
    TARNIVOX_NAME(DtpEndTime)
    TARNIVOX_NAME(ShowDateTimeoption1)
    TARNIVOX_NAME(Exit1)
    TARNIVOX_NAME(HelpAbout1)
#undef TARNIVOX_NAME
  }
  // Ids absent from the list above end up here and are told apart by number.
  return "control " + std::to_string(static_cast<int>(control));
}

RECT PlaceInParent(HWND control) {
  // Screen coordinates at first; mapping the rectangle as two points makes them relative to the
  // parent's client area.
  RECT rect;
  ::GetWindowRect(control, &rect);
  ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

std::u16string ClassName(HWND window) {
  wchar_t name[256] = {};
  ::GetClassNameW(window, name, 256);
  return U(name);
}

void WindowTest::SetUp() {
  TMessageLoop::ResetQuit();
  // The handler captures the fixture, so TearDown has to remove it before the fixture goes.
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
  // Read before the request, so that only a later idle run ends the loop: from 3, it waits for 4.
  const int before = events_.IdleRuns;
  TMessageLoop::RequestIdle();
  // The loop returns once the idle refresh has run after the last message.
  TMessageLoop::Run([&] { return events_.IdleRuns > before; });
  TMessageLoop::ServePending();
}

}  // namespace ui::win32::testing
