#pragma once
// The thread the window runs a backup on: the backup's call (Backup.h) on a
// worker that the window owns, the newest status text in a slot the window
// reads when it pleases, and the run's end told once on the main thread.
// The worker never waits for the window but for that end: a window that is
// slow, hidden or busy does not hold the backup up.

#include <functional>
#include <stop_token>
#include <string>

#include "engine/Backup.h"
#include "platform/Thread.h"

namespace engine {

class TCopyFilesThread final : private platform::TThread, private TBackupObserver {
 public:
  // Main thread, the worker waiting: the run has ended with this result.
  // The thread may be destroyed once this has returned, not inside it.
  using TTerminated = std::function<void(const TBackupResult& result)>;
  // Any thread, quick, never waiting for the main thread: what the run says
  // that a person should learn even when no window shows it.
  using TNoticed = std::function<void(const std::u16string& text, TNoticeKind kind)>;
  // Optional, on the worker: every status text as it is set, in order (the
  // window reads only the newest). It must be quick.
  using TStatusPosted = std::function<void(const std::u16string& text)>;

  struct THandlers {
    TTerminated Terminated;
    TNoticed Noticed;
    TStatusPosted StatusPosted;
  };

  // Created suspended: the owner keeps it before its run begins.
  TCopyFilesThread(TBackupRequest request, THandlers handlers);
  // A run still going is asked to stop first; returns when the worker has
  // ended (its end-of-run call having run).
  ~TCopyFilesThread() override;

  void Start() { platform::TThread::Start(); }
  // The window's Stop and close (also before the start): the run ends early, with its summary.
  void RequestStop() { stop_.request_stop(); }
  // Main thread: the newest status text, when one came since the last take.
  bool TakeStatus(std::u16string& text) { return status_.Take(text); }

 private:
  void Execute() override;
  void StatusChanged(const std::u16string& text) override;
  void Notice(const std::u16string& text, TNoticeKind kind) override;

  const TBackupRequest request_;
  const THandlers handlers_;
  std::stop_source stop_;
  platform::TLatest<std::u16string> status_;
  TBackupResult result_;  // the worker's until the end-of-run call
};

}  // namespace engine
