#include "UiTestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <iostream>

#include "platform/DateTime.h"
#include "platform/Thread.h"

QStringList RecordingPresenter::Texts() const {
  QStringList texts;
  for (const Message& message : Messages) texts << message.Text;
  return texts;
}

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
  static int argc = 1;
  static char name[] = "ui_tests";
  static char* argv[] = {name, nullptr};
  if (!ApplicationEnvironment::application_)
    ApplicationEnvironment::application_ = std::make_unique<QApplication>(argc, argv);
}

void UiTest::SetUp() {
  EnsureApplication();
  ASSERT_TRUE(folder_.isValid());
  qputenv("XDG_CONFIG_HOME", QDir(folder_.path()).filePath(QStringLiteral("config")).toUtf8());
  Dialogs::SetPresenter(&presenter);
  Dialogs::SetHeadless(false);
  const platform::TDateTime now = platform::EncodeDate(2024, 3, 15) + platform::EncodeTime(10, 0, 0);
  platform::SetClock([now] { return now; });
}

void UiTest::TearDown() {
  EXPECT_TRUE(platform::TThread::WaitForFreedThreads(30000)) << "a job did not free itself";
  platform::SetClock({});
  Dialogs::SetPresenter(nullptr);
  Dialogs::SetHeadless(false);
  // A failed test leaves its folder for a look.
  folder_.setAutoRemove(!HasFailure());
  if (HasFailure()) std::cerr << "test folder kept: " << folder_.path().toStdString() << "\n";
}

std::unique_ptr<TFrmMain> UiTest::NewWindow(const QStringList& arguments) {
  auto window = std::make_unique<TFrmMain>();
  window->SetArguments(arguments);
  return window;
}

std::unique_ptr<TFrmMain> UiTest::StartedWindow(const QStringList& arguments) {
  auto window = NewWindow(arguments);
  QCoreApplication::processEvents();  // runs the queued set-up
  return window;
}

QString UiTest::Path(const QString& relative) const { return QDir(folder_.path()).filePath(relative); }

void UiTest::WriteFile(const QString& relative, const QByteArray& data) const {
  const QString path = Path(relative);
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(data);
}

QString UiTest::MakeSourceTree() const {
  for (const char* channel : {"Chan1", "Chan2"})
    for (const char* day : {"20240310", "20240314", "20240315"})
      WriteFile(QStringLiteral("src/%1/%2/093000.wav").arg(QLatin1String(channel), QLatin1String(day)));
  return Path(QStringLiteral("src"));
}

QString UiTest::SettingsFile() const { return Path(QStringLiteral("config/tarnivox-backup/settings.reg")); }

QString UiTest::ReadSettingsFile() const {
  QFile file(SettingsFile());
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

void UiTest::WaitForRunEnd(TFrmMain& window) {
  QElapsedTimer timer;
  timer.start();
  while (window.CopyThread != nullptr && timer.elapsed() < 30000) {
    QCoreApplication::processEvents();
    platform::CheckSynchronize(20);
  }
  ASSERT_EQ(window.CopyThread, nullptr) << "the run did not end";
}
