/*
 * Pumps the thread's window messages, gives registered dialog windows first refusal of theirs, and
 * calls an idle handler once the queue is empty. Run and ServePending both feed Dispatch, which
 * raises two shared flags: idleDue, which Run clears as it calls the handler, and quit, which
 * stops both loops until ResetQuit. This state has no lock, so it belongs to the thread that runs
 * the loop.
 */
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
struct TDialogWindow {
  HWND Window;
  HACCEL Shortcuts;
};
std::vector<TDialogWindow> dialogWindows;
bool quit = false;
bool idleDue = true;
bool inIdle = false;

void Dispatch(MSG& message) {
  // Kept as a flag because the message is already off the queue: a quit taken by a nested
  // ServePending still ends the outer Run.
  if (message.message == WM_QUIT) {
    quit = true;
    return;
  }
  if (TMessageLoop::WakesIdle(message.message)) idleDue = true;
  if (IsInput(message.message)) TMessageLoop::NoteInput();
  if (message.hwnd != nullptr) {
    // Messages usually name a child control, while the list holds top-level windows.
    const HWND root = ::GetAncestor(message.hwnd, GA_ROOT);
    const auto dialog = std::find_if(dialogWindows.begin(), dialogWindows.end(),
                                     [root](const TDialogWindow& entry) { return entry.Window == root; });
    if (dialog != dialogWindows.end()) {
      // Shortcuts go first, since IsDialogMessageW may consume the same key.
      if (dialog->Shortcuts != nullptr && ::TranslateAcceleratorW(root, dialog->Shortcuts, &message)) return;
      if (::IsDialogMessageW(root, &message)) return;
    }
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

void TMessageLoop::AddDialogWindow(HWND window, HACCEL shortcuts) {
  dialogWindows.push_back({window, shortcuts});
}

void TMessageLoop::RemoveDialogWindow(HWND window) {
  std::erase_if(dialogWindows, [window](const TDialogWindow& entry) { return entry.Window == window; });
}

bool TMessageLoop::WakesIdle(UINT message) {
  switch (message) {
    // Paints and timers leave idleDue alone; otherwise a blinking caret would rerun the idle
    // handler at every blink.
    case WM_PAINT:
    case WM_NCPAINT:
    case WM_TIMER:
    case kSystemTimer: return false;
    default: return true;
  }
}

void TMessageLoop::Run(const std::function<bool()>& done) {
  for (;;) {
    // With an empty done, only quit ends the loop. A change in done's answer is noticed only after
    // a message or an idle call.
    if (quit || (done && done())) return;
    MSG message;
    if (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      Dispatch(message);
      continue;
    }
    // The refresh may serve messages itself; it never runs inside itself.
    if (idleDue && idleHandler && !inIdle) {
      // Cleared before the call, so that messages served or RequestIdle called inside the handler
      // earn another round.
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
