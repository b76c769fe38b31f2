/*
 * Drives the window's logic without a toolkit and gives each test surroundings of its own. SetUp
 * makes the folder, the settings store, the presenter and the fixed clock that a window then works
 * with, and TearDown takes them away again. A test acts through TestWindow, which changes the fake
 * view first and then reports the change to the logic; what the logic answers is recorded in the
 * view and the presenter. A run's worker thread depends on the test's thread to serve its calls,
 * so a test that waits must do so through the view's Sleep, as WaitForRunEnd does.
 */
#include "UiTestSupport.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <random>

#include "platform/Exception.h"
#include "platform/Text.h"
#include "platform/Thread.h"
#include "settings/Settings.h"

std::vector<std::u16string> RecordingPresenter::Texts() const {
  std::vector<std::u16string> texts;
  for (const Message& message : Messages) texts.push_back(message.Text);
  return texts;
}

// The bar goes in once there is text before it, so "a" and "b" give "a|b", while an empty first
// text leaves no bar.
std::string RecordingPresenter::Joined() const {
  std::string joined;
  for (const Message& message : Messages)
    joined += (joined.empty() ? "" : "|") + platform::ToNative(message.Text);
  return joined;
}

void FakeView::Close() {
  // CloseQuery may lead back to Close while it is still deciding; the flag makes that inner call
  // return at once instead of asking again.
  if (closing_ || Frm == nullptr) return;
  closing_ = true;
  Frm->CloseQuery();
  closing_ = false;
}

void FakeView::ServePendingMessages() {
  // Runs the calls the worker has queued for the main thread.
  platform::CheckSynchronize();
  if (StatusTimer && Frm != nullptr) Frm->StatusTimerTick();
}

void FakeView::Sleep(int milliseconds) {
  // Waits 50 ms at most, whatever was asked: 20 stays 20, 1000 becomes 50. Callers must therefore
  // loop on a condition and not count on the time having passed.
  platform::CheckSynchronize(std::min(milliseconds, 50));
  if (StatusTimer && Frm != nullptr) Frm->StatusTimerTick();
}

void TestWindow::Type(TControl edit, const std::u16string& text) {
  View.Texts[edit] = text;
  Frm.TextEdited(edit, text);
}

void TestWindow::Pick(TControl picker, platform::TDateTime value) {
  View.Pickers[picker] = value;
  Frm.PickerEdited(picker, value);
}

void TestWindow::ClickUseDateTime() {
  // A control the logic has never set reads as unticked, since the map creates missing entries as
  // false.
  const bool ticked = !View.Checked[TControl::CbxUseDateTime];
  View.Checked[TControl::CbxUseDateTime] = ticked;
  Input.Clicked(TControl::CbxUseDateTime, ticked);
}

void TestWindow::Handle(void (TFrmMain::*handler)()) {
  ui::Guarded([&] { (Frm.*handler)(); });
}

void UiTest::SetUp() {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  // The random number keeps repeated or parallel runs of the same test out of each other's folder.
  std::string name = std::string("tvx-") + info->test_suite_name() + "." + info->name() + "-" +
                     std::to_string(std::random_device()() % 1000000);
  // Names of parameterized tests contain slashes, which would otherwise be taken as nested
  // folders.
  std::replace(name.begin(), name.end(), '/', '_');
  folder_ = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(folder_);
  std::filesystem::create_directories(folder_);
  UseTestSettingsStore(folder_);

  platform::SetMainThread();
  ui::SetPresenter(&presenter);
  const platform::TDateTime now = platform::EncodeDate(2024, 3, 15) + platform::EncodeTime(10, 0, 0);
  // The time is captured by value because the clock outlives this function.
  platform::SetClock([now] { return now; });
}

void UiTest::TearDown() {
  platform::SetClock({});
  // The presenter is a member of the fixture, so the global pointer to it has to go before the
  // fixture does.
  ui::SetPresenter(nullptr);
  DropTestSettingsStore();
  // A failed test leaves its folder for a look.
  if (HasFailure()) {
    std::cerr << "test folder kept: " << folder_.string() << "\n";
  } else {
    // With an error code the removal does not throw, so a file that cannot be deleted does not
    // fail a test that passed.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

std::unique_ptr<TestWindow> UiTest::NewWindow(std::vector<std::u16string> arguments) {
  auto window = std::make_unique<TestWindow>();
  // The arguments must be in place before the deferred set-up, which reads the command line.
  window->Frm.SetArguments(std::move(arguments));
  return window;
}

std::unique_ptr<TestWindow> UiTest::StartedWindow(std::vector<std::u16string> arguments) {
  auto window = NewWindow(std::move(arguments));
  window->Frm.RunDeferredSetUp();
  return window;
}

std::u16string UiTest::Path(const std::u16string& relative) const {
  return (folder_ / std::filesystem::path(relative).make_preferred()).u16string();
}

bool UiTest::Exists(const std::u16string& path) {
  return std::filesystem::exists(std::filesystem::path(path));
}

void UiTest::WriteFile(const std::u16string& relative, const std::string& data) const {
  const std::filesystem::path path(Path(relative));
  std::filesystem::create_directories(path.parent_path());
  // Binary mode keeps the bytes as given on every platform, and truncation replaces an older file.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
  ASSERT_TRUE(out.good()) << path.string();
}

std::u16string UiTest::MakeSourceTree() const {
  // Two channels with three days each make six files of one recording.
  for (const char16_t* channel : {u"Chan1", u"Chan2"})
    for (const char16_t* day : {u"20240310", u"20240314", u"20240315"})
      WriteFile(u"src/" + std::u16string(channel) + u"/" + day + u"/093000.wav");
  return Path(u"src");
}

std::unique_ptr<platform::TRegistry> UiTest::Store() {
  auto registry = std::make_unique<platform::TRegistry>();
  // Opens with true, which creates a missing key, so a test can write values before any window has
  // started. A failure is recorded but does not stop the test.
  EXPECT_TRUE(registry->OpenKey(settings::Key(), true));
  return registry;
}

std::optional<std::int32_t> UiTest::StoredInteger(std::u16string_view name) {
  // The registry reports a missing or wrongly typed value by an exception, which becomes an empty
  // optional here and so compares unequal to any expected number.
  try {
    return Store()->ReadInteger(name);
  } catch (const platform::Exception&) {
    return std::nullopt;
  }
}

std::optional<std::u16string> UiTest::StoredString(std::u16string_view name) {
  try {
    return Store()->ReadString(name);
  } catch (const platform::Exception&) {
    return std::nullopt;
  }
}

std::optional<platform::TDateTime> UiTest::StoredDateTime(std::u16string_view name) {
  try {
    return Store()->ReadDateTime(name);
  } catch (const platform::Exception&) {
    return std::nullopt;
  }
}

std::unique_ptr<TestWindow> UiTest::WindowFor(const std::u16string& source, const std::u16string& destination,
                                              const std::u16string& maxAge, const std::u16string& log) {
  auto window = StartedWindow();
  window->Type(TControl::BEdtSourcePath, source);
  window->Type(TControl::BEdtDestinationPath, destination);
  window->Type(TControl::EdtMaxAge, maxAge);
  window->Type(TControl::BEdtLogFile, log);
  return window;
}

void UiTest::WaitForRunEnd(TestWindow& window) {
  // The limit of 30 seconds turns a run that hangs into a failed test; the steady clock is not
  // affected by changes to the system time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (window->CopyThread != nullptr && std::chrono::steady_clock::now() < deadline) window.View.Sleep(20);
  // A fatal assertion leaves only this function, so the calling test goes on after a timeout.
  ASSERT_EQ(window->CopyThread, nullptr) << "the run did not end";
}
