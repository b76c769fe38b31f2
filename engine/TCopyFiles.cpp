// The window's backup thread: the call on a worker, its status in a slot and
// its end on the main thread.

#include "engine/TCopyFiles.h"

#include <utility>

namespace engine {

TCopyFilesThread::TCopyFilesThread(TBackupRequest request, THandlers handlers)
    : platform::TThread(true), request_(std::move(request)), handlers_(std::move(handlers)) {
  OnTerminate = [this](platform::TThread*) {
    if (handlers_.Terminated) handlers_.Terminated(result_);
  };
}

TCopyFilesThread::~TCopyFilesThread() {
  stop_.request_stop();
  WaitFor();
}

void TCopyFilesThread::Execute() { result_ = RunBackup(request_, *this, stop_.get_token()); }

void TCopyFilesThread::StatusChanged(const std::u16string& text) {
  status_.Put(text);
  if (handlers_.StatusPosted) handlers_.StatusPosted(text);
}

void TCopyFilesThread::Notice(const std::u16string& text, TNoticeKind kind) {
  if (handlers_.Noticed) handlers_.Noticed(text, kind);
}

}  // namespace engine
