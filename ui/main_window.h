#pragma once

#include <QEvent>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frontend/window_model.h"
#include "ui/form_window.h"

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

class AboutWindow;
class ClickableLabel;
class CompletingComboBox;
class DesktopBus;
class ImageView;
class RadioGroup;
class SegmentSizeDialog;
class SpinEdit;

// The main window: choose split or join, name the file, choose the segment size,
// and "Go !". What the window knows and decides is its model's
// (frontend::WindowModel); the window draws the model's state, passes the user's
// input in, and shows the model's messages in boxes. Splitting, joining and
// verifying run on the model's worker thread while the window stays responsive.
//
// The window owns its About window and segment-size dialog, made hidden right after
// itself and kept until it goes. Its controls keep their layout names (Button1,
// Edit1, ...) as Qt object names, by which findChild finds them.
class MainWindow : public FormWindow, private frontend::WindowView {
  Q_OBJECT

 public:
  // Builds the window, runs onCreate, then makes the About window and the
  // segment-size dialog.
  MainWindow();
  ~MainWindow() override;

  frontend::WindowModel& model() { return *m_model; }
  const frontend::WindowModel& model() const { return *m_model; }
  AboutWindow& aboutWindow() { return *m_aboutWindow; }
  SegmentSizeDialog& segmentSizeDialog() { return *m_segmentSizeDialog; }

  // The event handlers. Each runs inside the general error report when an event
  // calls it; called directly, an error leaves it.
  void onAboutChosen();
  void onBrowseClicked();
  void onGoClicked();
  void onCreate();
  // Shows the segment-size dialog; a size chosen with "OK" becomes the custom size.
  void onSegmentSizeChosen();
  void onCustomSizeToggled();
  void onCloseClicked();
  void onLinkClicked();
  // "Verify Set...": asks for a main file with the join filter in the window's file
  // dialog, which starts at the main file named in the file-name field when there is
  // one, checks its set with the progress bar and shows the result in one box.
  void onVerifyChosen();
  // Checks the set of mainFile as "Verify Set..." does once a file is chosen.
  void startVerify(const std::string& mainFile);

  // True from the start of a split, a join or a check until its outcome has been
  // shown (operationEnded).
  bool isBusy() const { return m_model->busy(); }

  // A name dropped on the window or picked with "..." (or named on the command
  // line), as bytes: see frontend::WindowModel::takeChosenFile.
  void takeChosenFile(const std::string& bytes);
  // The file name "Go !" uses: the exact bytes of a chosen name while the field
  // shows it unchanged, or the field's text.
  std::string fileNameBytes() const { return m_model->fileNameBytes(); }

  // The folder the program was started in, before the start-up step made the
  // program's own folder the current one. A relative name typed in the window is
  // taken from there, or from the home folder when the program was started in its
  // own folder or in "/", as a desktop launcher does. Until this is called, from the
  // current directory.
  void setStartFolder(const std::string& folder);

  // Where the window shows the share done outside itself (the task bar or dock) and
  // tells the end of a long operation the user did not watch: the session bus
  // until another is given.
  void setDesktopBus(std::unique_ptr<DesktopBus> bus);

 signals:
  // The outcome of a split, a join or a check has been shown and the window is
  // usable again (or closing).
  void operationEnded();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // frontend::WindowView
  frontend::Answer showMessage(const frontend::Message& message) override;
  void changed(frontend::Part part) override;
  void closeWindow() override;
  void outcomeTold() override;
  std::optional<std::string> askSaveName(const std::string& startFolder,
                                         const std::string& name) override;
  bool windowActive() const override;
  void notify(const frontend::Notice& notice) override;

  void buildLayout();
  // Gives the drop-down the room its longest entry needs in the window's font.
  void widenForDropDown();
  // Passes what the user changes in the controls on to the model.
  void followControls();
  // Enables and disables the controls as the model says they can be used.
  void showUsable();
  // The share done on the task bar or dock while the bar shows the figure.
  void showProgressOnDesktop();
  // The right-click menu (About..., Segment Size..., Verify Set...) at globalPos;
  // none while an operation runs.
  void showWindowMenu(const QPoint& globalPos);
  // The desktop's own file dialog where the platform theme offers one (the
  // portal's, GTK's, KDE's), Qt's own otherwise; made at the first use of "..." or
  // "Verify Set..." and kept from then on.
  QFileDialog* fileDialog();
  // Runs the file dialog with these filters, starting with the filter at
  // filterIndex, in the folder of startFile with it selected when one is given,
  // else in the home folder at first, then in the folder of the last accepted
  // file. The accepted file's name as bytes; nothing when cancelled.
  std::optional<std::string> pickFile(const QStringList& filters, int filterIndex,
                                      const QString& startFile = {});

  // The controls, in their declared order.
  RadioGroup* m_modeGroup;
  QLineEdit* m_fileNameEdit;
  QLabel* m_fileNameLabel;
  QToolButton* m_browseButton;
  QPushButton* m_goButton;
  QFileDialog* m_openDialog = nullptr;  // null until its first use
  QProgressBar* m_progressBar;
  QPushButton* m_closeButton;
  QGroupBox* m_segmentSizeGroup;
  CompletingComboBox* m_predefinedSizeCombo;
  QLabel* m_predefinedLabel;
  QCheckBox* m_customSizeCheck;
  QLabel* m_customSizeLabel;
  SpinEdit* m_customSizeSpin;
  QLabel* m_customSizeUnitLabel;
  ClickableLabel* m_linkLabel;
  ImageView* m_bannerView;
  QShortcut* m_helpShortcut = nullptr;
  QShortcut* m_stopShortcut = nullptr;
  std::string m_titleGiven;  // the title last given to the application  // Alt+G while "Go !" reads "&Stop"

  // What the file dialog remembers from its last accepted use.
  QString m_lastFileName;
  int m_lastFilterIndex = 0;

  std::unique_ptr<DesktopBus> m_desktopBus;
  std::unique_ptr<frontend::WindowModel> m_model;
  std::unique_ptr<AboutWindow> m_aboutWindow;
  std::unique_ptr<SegmentSizeDialog> m_segmentSizeDialog;
};

}  // namespace ui
