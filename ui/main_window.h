#pragma once

#include <QEvent>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "ui/form_window.h"
#include "ui/operation_runner.h"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPoint;
class QProgressBar;
class QPushButton;
class QShortcut;
class QToolButton;

namespace ui {

class ClickableLabel;
class CompletingComboBox;
class ImageView;
class RadioGroup;
class SpinEdit;

// The main window: choose split or join, name the file, choose the segment size,
// and "Go !". Splitting, joining and verifying run on a worker thread while the
// window stays responsive: the controls that cannot be used meanwhile are disabled,
// "Go !" becomes "Stop", and the window tells the outcome in one box.
class MainWindow : public FormWindow {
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
  // The desktop's own file dialog where the platform theme offers one (the
  // portal's, GTK's, KDE's), Qt's own otherwise; made at the first use of "..." or
  // "Verify Set..." and kept from then on. Null before.
  QFileDialog* openDialog = nullptr;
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

  // The segment-size dialog's "OK": stores kilobytes, ticks "Custom Segment Size"
  // and puts the size in its field, so that the next "Go !" uses it.
  void useCustomSize(std::int32_t kilobytes);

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
  // "Verify Set...": asks for a main file with the join filter in the window's file
  // dialog, which starts at the main file named in the file-name field when there is
  // one, checks its set with the progress bar and shows the result in one box.
  void onVerifyChosen(QObject* sender);
  // Checks the set of mainFile as "Verify Set..." does once a file is chosen.
  void startVerify(const std::string& mainFile);

  // True from the start of a split, a join or a check until its outcome has been
  // shown (operationEnded).
  bool isBusy() const { return m_busy; }

  // The two kinds of message box; none while the window is closing (Close during an
  // operation, SIGTERM, SIGHUP), which no box may hold up.
  void errorMessage(const std::string& text, const std::string& details = {});
  void infoMessage(const std::string& text);

  // Puts a name that came from the file system (a drop, the file dialog) into the
  // edit as displayText shows it; "Go !" uses its exact bytes as long as the edit
  // shows it unchanged.
  void setExactFileName(const std::string& bytes);
  // A name dropped on the window or picked with "...": into the edit as
  // setExactFileName puts it, and the mode it calls for, "Join Files" for a name
  // ending in ".fsm" (in any case), else "Split Files".
  void takeChosenFile(const std::string& bytes);
  // The file name "Go !" uses: the exact bytes above, or the edit's text.
  std::string fileNameBytes() const;

  // The folder the program was started in, before the start-up step made the
  // program's own folder the current one. A relative name typed in the window is
  // taken from there, or from the home folder when the program was started in its
  // own folder or in "/", as a desktop launcher does. Until this is called, from the
  // current directory.
  void setStartFolder(const std::string& folder);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void buildLayout();
  // Gives the drop-down the room its longest entry needs in the window's font.
  void widenForDropDown();
  // The right-click menu (About..., Segment Size..., Verify Set...) at globalPos;
  // none while an operation runs.
  void showWindowMenu(const QPoint& globalPos);
  void applyBranding();
  // Starts work on the worker thread, the bar following the share of bytes done;
  // onSuccess tells the outcome when the work completes, on the event thread.
  void runOperation(OperationRunner::Work work, std::function<void()> onSuccess);
  // Tells how the operation ended (unless the window is closing), then makes the
  // window usable again, or closes it when a close was asked for meanwhile.
  void operationFinished(std::exception_ptr error);
  void showBusy(bool busy);
  // Joins mainFile on the worker thread.
  void startJoin(const std::string& mainFile);
  // Splits source into segments of sizeKB on the worker thread.
  void startSplit(const std::string& source, std::int32_t sizeKB);
  // A split or a join completed: says text, empties the name field, resets the bar.
  void showDone(const char* text);
  bool closing() const;
  // Runs the file dialog with these filters, starting with the filter at
  // filterIndex, in the folder of startFile with it selected when one is given,
  // else in the home folder at first, then in the folder of the last accepted
  // file. The accepted file's name as bytes; nothing when cancelled.
  QFileDialog* fileDialog();
  std::optional<std::string> pickFile(const QStringList& filters, int filterIndex,
                                      const QString& startFile = {});

  // What the file dialog remembers from its last accepted use.
  QString m_lastFileName;
  int m_lastFilterIndex = 0;
  // The last name set by setExactFileName, as bytes.
  std::string m_exactName;
  // Where relative names typed in the window are taken from; "" for the current
  // directory.
  std::string m_nameFolder;
  OperationRunner* m_runner;
  QShortcut* m_helpShortcut = nullptr;
  std::function<void()> m_onSuccess;
  bool m_busy = false;
  bool m_closePending = false;

 signals:
  // The outcome of a split, a join or a check has been shown and the window is
  // usable again (or closing).
  void operationEnded();
};

// The main window, from its creation until it is destroyed at shut-down.
extern MainWindow* mainWindow;

// The address the link label opens; set by the branding, released at shut-down.
extern std::string LinkURL;

// The module's shut-down step: releases LinkURL.
void releaseLinkUrl();

}  // namespace ui
