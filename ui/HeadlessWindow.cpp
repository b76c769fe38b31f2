#include "ui/HeadlessWindow.h"

#include <algorithm>

#include "platform/DateTime.h"
#include "platform/Thread.h"

namespace ui {

namespace {

// How long the loop waits for the worker's calls when no timer is due: a
// wait, not a poll, since a call ends it at once.
constexpr int kIdleWaitMs = 1000;

}  // namespace

THeadlessWindow::THeadlessWindow() {
  // The worker's calls wait in the queue this loop serves itself.
  platform::SetMainThread();
  platform::SetSynchronizeWaker(nullptr);
  frm_ = std::make_unique<TFrmMain>(*this);
  input_.Attach(frm_.get());
}

THeadlessWindow::~THeadlessWindow() {
  // The logic stops a run that is still going, serving this loop meanwhile;
  // the input goes nowhere from here on.
  input_.Attach(nullptr);
  frm_.reset();
}

void THeadlessWindow::Run() {
  input_.AfterCreate();
  while (!closed_) {
    input_.Idle();
    if (closed_) break;
    TickWhenDue();
    if (closed_) break;
    int waitMs = kIdleWaitMs;
    if (statusTimer_) {
      const auto untilTick = std::chrono::ceil<std::chrono::milliseconds>(nextTick_ - TClock::now()).count();
      waitMs = static_cast<int>(std::clamp<decltype(untilTick)>(untilTick, 1, kIdleWaitMs));
    }
    platform::CheckSynchronize(waitMs);
  }
}

// The date pickers' range of the window on Linux (Qt's date edit), so that a
// stored date is kept or corrected alike with a display or without.
TDateRange THeadlessWindow::PickerDates() const {
  return {platform::EncodeDate(1752, 9, 14), platform::EncodeDate(9999, 12, 31)};
}

void THeadlessWindow::SetStatusTimer(bool on) {
  if (on && !statusTimer_) nextTick_ = TClock::now() + std::chrono::milliseconds(kStatusInterval);
  statusTimer_ = on;
}

void THeadlessWindow::Close() {
  if (closing_ || closed_) return;
  closing_ = true;
  closed_ = input_.CloseQuery();
  closing_ = false;
}

void THeadlessWindow::ServePendingMessages() {
  platform::CheckSynchronize();
  TickWhenDue();
}

void THeadlessWindow::Sleep(int milliseconds) {
  // Only the worker's calls, as in a window: its own messages wait for the
  // caller, which serves them between its waits.
  platform::ServeCallsFor(milliseconds);
}

void THeadlessWindow::TickWhenDue() {
  if (!statusTimer_ || TClock::now() < nextTick_) return;
  nextTick_ = TClock::now() + std::chrono::milliseconds(kStatusInterval);
  input_.StatusTimer();
}

}  // namespace ui
