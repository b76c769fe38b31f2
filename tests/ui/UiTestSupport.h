#pragma once
// What every window test needs: one application for the whole executable,
// a fixed clock (15 March 2024, 10:00), a settings store in a fresh folder,
// a presenter that records every box and answers the folder browser, and
// real folder trees in a temporary folder.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/Dialogs.h"
#include "ui/FmMain.h"

class RecordingPresenter final : public Dialogs::Presenter {
 public:
  struct Message {
    Dialogs::MessageKind Kind;
    QString Text;
  };

  void ShowMessage(Dialogs::MessageKind kind, const QString& text) override {
    Messages.push_back({kind, text});
    if (WhileShown) WhileShown();
  }
  QString BrowseForFolder(const Dialogs::FolderRequest& request) override {
    FolderRequests.push_back(request);
    return NextFolder;
  }
  void ShowHelp() override { ++HelpShown; }
  void DebugOutput(const QString& text) override { Debug << text; }
  void Beep() override { ++Beeps; }

  QStringList Texts() const;

  std::vector<Message> Messages;
  // Runs while a box is up, as the box's own event loop would.
  std::function<void()> WhileShown;
  std::vector<Dialogs::FolderRequest> FolderRequests;
  QString NextFolder;
  int HelpShown = 0;
  QStringList Debug;
  int Beeps = 0;
};

class UiTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A window whose deferred set-up has not run yet.
  std::unique_ptr<TFrmMain> NewWindow(const QStringList& arguments = {});
  // A window after its deferred set-up (settings, command line, refresh).
  std::unique_ptr<TFrmMain> StartedWindow(const QStringList& arguments = {});

  // A path below the test's own temporary folder.
  QString Path(const QString& relative) const;
  // Writes a file, creating its folders.
  void WriteFile(const QString& relative, const QByteArray& data = "audio") const;
  // A recorder tree: Chan1 and Chan2 with recordings on 10, 14 and 15 March 2024.
  QString MakeSourceTree() const;
  // The settings file the store writes.
  QString SettingsFile() const;
  QString ReadSettingsFile() const;

  // Serves the window's messages until its run has ended.
  static void WaitForRunEnd(TFrmMain& window);

  RecordingPresenter presenter;

 private:
  QTemporaryDir folder_;
};

void EnsureApplication();
