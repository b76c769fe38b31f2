/*
 * Gives the Qt window tests a shared QApplication, windows loaded with chosen arguments, and a
 * bounded wait for a run. The application lives in a static pointer that EnsureApplication fills
 * at first need and the global test environment clears after the last test. NewQtWindow only
 * stores the arguments; the queued set-up runs once events are processed, as StartedQtWindow does.
 */
#include "QtTestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <vector>

#include "platform/Thread.h"

namespace {

// One application for the whole executable, destroyed at the end so that
// nothing it holds shows up as a leak.
class ApplicationEnvironment final : public testing::Environment {
 public:
  void SetUp() override { EnsureApplication(); }
  void TearDown() override { application_.reset(); }

  static std::unique_ptr<QApplication> application_;
};

std::unique_ptr<QApplication> ApplicationEnvironment::application_;

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace

void EnsureApplication() {
  // QApplication keeps references to argc and argv, so they are static and outlive it.
  static int argc = 1;
  static char name[] = "ui_qt_tests";
  static char* argv[] = {name, nullptr};
  if (!ApplicationEnvironment::application_)
    ApplicationEnvironment::application_ = std::make_unique<QApplication>(argc, argv);
}

void QtUiTest::SetUp() {
  EnsureApplication();
  UiTest::SetUp();
}

std::unique_ptr<ui::qt::TMainWindow> QtUiTest::NewQtWindow(const QStringList& arguments) {
  auto window = std::make_unique<ui::qt::TMainWindow>();
  std::vector<std::u16string> wide;
  for (const QString& argument : arguments) wide.push_back(argument.toStdU16String());
  window->Frm().SetArguments(std::move(wide));
  return window;
}

std::unique_ptr<ui::qt::TMainWindow> QtUiTest::StartedQtWindow(const QStringList& arguments) {
  auto window = NewQtWindow(arguments);
  QCoreApplication::processEvents();  // runs the queued set-up
  return window;
}

QString QtUiTest::QPath(const QString& relative) const {
  return QString::fromStdU16String(Path(relative.toStdU16String()));
}

void QtUiTest::WaitForQtRunEnd(ui::qt::TMainWindow& window) {
  QElapsedTimer timer;
  timer.start();
  // The run counts as ended when CopyThread is null again; after 30 seconds the loop gives up and
  // the assertion fails instead of hanging.
  while (window.Frm().CopyThread != nullptr && timer.elapsed() < 30000) {
    QCoreApplication::processEvents();
    platform::CheckSynchronize(20);
  }
  ASSERT_EQ(window.Frm().CopyThread, nullptr) << "the run did not end";
}
