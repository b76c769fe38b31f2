#pragma once
// What the tests of the Qt window need besides the logic's fixture: one
// application for the whole executable and the Qt main window over the logic.

#include <QString>
#include <QStringList>

#include <memory>

#include "tests/ui/UiTestSupport.h"
#include "ui/qt/MainWindow.h"

void EnsureApplication();

class QtUiTest : public UiTest {
 protected:
  void SetUp() override;

  // A window whose deferred set-up has not run yet.
  std::unique_ptr<ui::qt::TMainWindow> NewQtWindow(const QStringList& arguments = {});
  // A window after its deferred set-up (settings, command line, refresh).
  std::unique_ptr<ui::qt::TMainWindow> StartedQtWindow(const QStringList& arguments = {});

  QString QPath(const QString& relative) const;

  // Serves the window's messages until its run has ended.
  static void WaitForQtRunEnd(ui::qt::TMainWindow& window);
};
