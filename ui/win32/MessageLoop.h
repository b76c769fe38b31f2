#pragma once
// The main thread's message loop. It runs the idle handler whenever it runs
// out of messages after one that can change what the window shows, serves
// waiting messages on request, and gives the keyboard navigation of a dialog
// (Tab, arrows, Enter, Alt+letter) to the windows registered for it.

#include <functional>

#include "ui/win32/Win32Api.h"

namespace ui::win32 {

class TMessageLoop {
 public:
  static void SetIdleHandler(std::function<void()> handler);
  // Called for every key and mouse message the loop dispatches, and when
  // the user switches to the program.
  static void SetInputHandler(std::function<void()> handler);
  static void NoteInput();
  // Windows whose controls are walked with the dialog keys, and whose keys
  // of the table (not owned; none: nullptr) go to the window as commands.
  static void AddDialogWindow(HWND window, HACCEL shortcuts = nullptr);
  static void RemoveDialogWindow(HWND window);

  // Runs until a quit message arrives or until done() holds (checked after
  // every message). A quit message ends every loop it reaches, nested ones
  // and the outer one alike.
  static void Run(const std::function<bool()>& done = {});
  // Dispatches every waiting message, then returns.
  static void ServePending();
  static bool QuitRequested();
  // Starting a new program run in the same process (tests).
  static void ResetQuit();

  // What has changed outside the window's own messages (the end of a run,
  // handed over by the worker) asks for one more idle refresh.
  static void RequestIdle();

  // Whether a message is one after which the idle refresh is due: input,
  // commands and notifications, but not painting or the timers that a
  // marquee bar or a blinking caret use, so that an idle window stays idle.
  static bool WakesIdle(UINT message);
};

}  // namespace ui::win32
