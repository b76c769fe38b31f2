#pragma once
// What the window's logic (TFrmMain) needs of a window. A front end (Qt on
// Linux, Win32 on Windows) implements it by mapping each call to its
// controls, and reports what the user does by calling TFrmMain back: a
// changed value first (TextEdited, CheckEdited, PickerEdited), then the event
// handler bound to the control (BtnStartClick, EdtMaxAgeExit, ...).
//
// The logic calls these only on the main thread. Setting a value never
// reports it back as an edit.

#include <string>

#include "platform/DateTime.h"
#include "ui/Form.h"

namespace ui {

// How often a window shows a running backup's newest status text: about as
// often as a person can follow it, and seldom enough that showing it costs
// nothing the run would notice.
inline constexpr int kStatusInterval = 30;  // ms

// The first and the last day a date picker can show, whole days.
struct TDateRange {
  platform::TDateTime First = 0;
  platform::TDateTime Last = 0;
};

class TMainView {
 public:
  virtual ~TMainView() = default;

  // The four edits' texts and Start's caption (with its "&" mnemonic).
  virtual void SetText(TControl control, const std::u16string& text) = 0;
  virtual void SetEnabled(TControl control, bool enabled) = 0;
  // The check box and the menu item's tick.
  virtual void SetChecked(TControl control, bool checked) = 0;
  // A date picker shows the value's day, a time picker its time of day; the
  // logic keeps a date within PickerDates().
  virtual void SetPickerValue(TControl control, platform::TDateTime value) = 0;
  virtual TDateRange PickerDates() const = 0;
  virtual void SetDateTimePanelVisible(bool visible) = 0;
  virtual void SetFocus(TControl control) = 0;

  // The title bar's text.
  virtual void SetCaption(const std::u16string& caption) = 0;
  // The status line; the logic calls this only when the text changes.
  virtual void SetStatusText(const std::u16string& text) = 0;
  // A marquee bar while a run is busy, an empty still bar when idle; the
  // logic calls this only when the state changes. An idle bar must not
  // redraw itself: an idle window uses no processor time.
  virtual void SetBusy(bool busy) = 0;
  // While on, the view calls TFrmMain::StatusTimerTick from its loop about
  // every kStatusInterval, for as long as the loop runs; off, it never does.
  virtual void SetStatusTimer(bool on) = 0;

  // A close request, as the user's close box makes it: the view asks
  // TFrmMain::CloseQuery and closes when it agrees.
  virtual void Close() = 0;
  // The window takes the largest width it may have, its height unchanged.
  virtual void WidenToLargest() = 0;

  // Dispatches every message waiting in the main thread's queue, the
  // worker's calls into the main thread (platform::CheckSynchronize) among
  // them.
  virtual void ServePendingMessages() = 0;
  // Waits for the time given, running the worker's calls into the main
  // thread as they come, so that a run's end is not held up by the wait.
  virtual void Sleep(int milliseconds) = 0;
};

}  // namespace ui
