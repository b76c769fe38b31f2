#include "ui/win32/MessageLoop.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace ui::win32 {

namespace {

// The undocumented timer message that blinks the caret and scrolls menus.
constexpr UINT kSystemTimer = 0x0118;

std::function<void()> idleHandler;
std::function<void()> inputHandler;

bool IsInput(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
         (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK);
}
std::vector<HWND> dialogWindows;
bool quit = false;
bool idleDue = true;
bool inIdle = false;

void Dispatch(MSG& message) {
  if (message.message == WM_QUIT) {
    quit = true;
    return;
  }
  if (TMessageLoop::WakesIdle(message.message)) idleDue = true;
  if (IsInput(message.message)) TMessageLoop::NoteInput();
  if (message.hwnd != nullptr) {
    const HWND root = ::GetAncestor(message.hwnd, GA_ROOT);
    if (std::find(dialogWindows.begin(), dialogWindows.end(), root) != dialogWindows.end() &&
        ::IsDialogMessageW(root, &message))
      return;
  }
  ::TranslateMessage(&message);
  ::DispatchMessageW(&message);
}

}  // namespace

void TMessageLoop::SetIdleHandler(std::function<void()> handler) { idleHandler = std::move(handler); }

void TMessageLoop::SetInputHandler(std::function<void()> handler) { inputHandler = std::move(handler); }

void TMessageLoop::NoteInput() {
  if (inputHandler) inputHandler();
}

void TMessageLoop::AddDialogWindow(HWND window) { dialogWindows.push_back(window); }

void TMessageLoop::RemoveDialogWindow(HWND window) {
  dialogWindows.erase(std::remove(dialogWindows.begin(), dialogWindows.end(), window), dialogWindows.end());
}

bool TMessageLoop::WakesIdle(UINT message) {
  switch (message) {
    case WM_PAINT:
    case WM_NCPAINT:
    case WM_TIMER:
    case kSystemTimer: return false;
    default: return true;
  }
}

void TMessageLoop::Run(const std::function<bool()>& done) {
  for (;;) {
    if (quit || (done && done())) return;
    MSG message;
    if (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      Dispatch(message);
      continue;
    }
    // The refresh may serve messages itself; it never runs inside itself.
    if (idleDue && idleHandler && !inIdle) {
      idleDue = false;
      inIdle = true;
      try {
        idleHandler();
      } catch (...) {
        inIdle = false;
        throw;
      }
      inIdle = false;
      continue;
    }
    ::WaitMessage();
  }
}

void TMessageLoop::ServePending() {
  MSG message;
  while (!quit && ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) Dispatch(message);
}

bool TMessageLoop::QuitRequested() { return quit; }

void TMessageLoop::ResetQuit() {
  quit = false;
  idleDue = true;
}

void TMessageLoop::RequestIdle() {
  idleDue = true;
  // Wakes a loop waiting in WaitMessage.
  ::PostThreadMessageW(::GetCurrentThreadId(), WM_NULL, 0, 0);
}

}  // namespace ui::win32
