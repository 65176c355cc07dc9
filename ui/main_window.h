#pragma once

#include <QEvent>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "splitset/host.h"
#include "ui/form_window.h"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace ui {

class ClickableLabel;
class CompletingComboBox;
class ImageView;
class RadioGroup;
class SpinEdit;

// The main window: choose split or join, name the file, choose the segment size,
// and "Go !". It is also the host of splitting and joining: their messages,
// progress and the clearing of the file name go through it.
class MainWindow : public FormWindow, public splitset::Host {
  Q_OBJECT

 public:
  // Sets mainWindow to the new window before onCreate runs.
  MainWindow();
  ~MainWindow() override;

  // The controls, in their declared order. Each keeps its layout name (Button1,
  // Edit1, ...) as its Qt object name.
  RadioGroup* modeGroup;
  QLineEdit* fileNameEdit;
  QLabel* fileNameLabel;
  QToolButton* browseButton;
  QPushButton* goButton;
  QFileDialog* openDialog;
  QProgressBar* progressBar;
  QPushButton* closeButton;
  QGroupBox* segmentSizeGroup;
  CompletingComboBox* predefinedSizeCombo;
  QLabel* predefinedLabel;
  QCheckBox* customSizeCheck;
  QLabel* customSizeLabel;
  SpinEdit* customSizeSpin;
  QLabel* customSizeUnitLabel;
  ClickableLabel* linkLabel;
  ImageView* bannerView;

  // The segment size in kilobytes of 1024 bytes: 1400 from onCreate on, then
  // whatever "Go !" or the segment-size dialog stored last.
  std::int32_t SegmentSizeKB = 0;

  // The event handlers. Each runs inside the general error report when an event
  // calls it; called directly, an error leaves it.
  void onAboutChosen(QObject* sender);
  void onBrowseClicked(QObject* sender);
  void onGoClicked(QObject* sender);
  void onCreate(QObject* sender);
  void onSegmentSizeChosen(QObject* sender);
  void onCustomSizeToggled(QObject* sender);
  void onCloseClicked(QObject* sender);
  void onLinkClicked(QObject* sender);
  // "Verify Set...": asks for a main file with the join filter in the window's own
  // file dialog, checks its set with the progress bar and shows the result in one box.
  void onVerifyChosen(QObject* sender);

  // True while "Go !" runs a split or a join, or "Verify Set..." a check.
  bool isBusy() const { return m_busy; }

  // splitset::Host
  void errorMessage(const std::string& text) override;
  void infoMessage(const std::string& text) override;
  int progress() const override;
  void setProgress(int position) override;
  void repaintProgress() override;
  void clearFileName() override;
  bool stopRequested() const override;

  // Puts a name that came from the file system (a drop, the file dialog) into the
  // edit as displayText shows it; "Go !" uses its exact bytes as long as the edit
  // shows it unchanged.
  void setExactFileName(const std::string& bytes);
  // The file name "Go !" uses: the exact bytes above, or the edit's text.
  std::string fileNameBytes() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  // While busy, drops the user's input to this window.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void buildLayout();
  void applyBranding();
  static bool isUserInput(QEvent::Type type);
  bool belongsToThisWindow(const QObject* object) const;
  // Runs an operation to its end: the user's input to this window meanwhile is
  // dropped, and a close asked for meanwhile closes the window once it is over. An
  // operation stopped by SIGTERM or SIGHUP ends without a box (the window is
  // closing).
  void runOperation(const std::function<void()>& operation);
  // Runs the file dialog with these filters, starting with the filter at
  // filterIndex, in the home folder at first, then in the folder of the last accepted
  // file. The accepted file's name as bytes; nothing when cancelled.
  std::optional<std::string> pickFile(const QStringList& filters, int filterIndex);

  // What the file dialog remembers from its last accepted use.
  QString m_lastFileName;
  int m_lastFilterIndex = 0;
  // The last name set by setExactFileName, as bytes.
  std::string m_exactName;
  bool m_busy = false;
  bool m_closePending = false;
};

// The main window, from its creation until it is destroyed at shut-down.
extern MainWindow* mainWindow;

// The address the link label opens; set by the branding, released at shut-down.
extern std::string LinkURL;

// The module's shut-down step: releases LinkURL.
void releaseLinkUrl();

}  // namespace ui
