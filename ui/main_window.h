#pragma once

#include <cstdint>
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
class TForm1 : public FormWindow, public splitset::Host {
  Q_OBJECT

 public:
  // Sets Form1 to the new window before FormCreate runs.
  TForm1();
  ~TForm1() override;

  // The controls, in their declared order.
  RadioGroup* RadioGroup1;
  QLineEdit* Edit1;
  QLabel* Label1;
  QToolButton* SpeedButton1;
  QPushButton* Button1;
  QFileDialog* OpenDialog1;
  QProgressBar* ProgressBar1;
  QPushButton* Button2;
  QGroupBox* GroupBox1;
  CompletingComboBox* ComboBox1;
  QLabel* Label2;
  QCheckBox* CheckBox1;
  QLabel* Label3;
  SpinEdit* SpinEdit1;
  QLabel* Label4;
  ClickableLabel* lblTextLink;
  ImageView* imgSBIMG;

  // The segment size in kilobytes of 1024 bytes: 1400 from FormCreate on, then
  // whatever "Go !" or the segment-size dialog stored last.
  std::int32_t SegmentSizeKB = 0;

  // The event handlers. Each runs inside the general error report when an event
  // calls it; called directly, an error leaves it.
  void About2Click(QObject* sender);
  void SpeedButton1Click(QObject* sender);
  void Button1Click(QObject* sender);
  void FormCreate(QObject* sender);
  void SegmentSize1Click(QObject* sender);
  void CheckBox1Click(QObject* sender);
  void Button2Click(QObject* sender);
  void lblTextLinkClick(QObject* sender);

  // True while "Go !" runs a split or a join.
  bool isBusy() const { return m_busy; }

  // splitset::Host
  void errorMessage(const std::string& text) override;
  void infoMessage(const std::string& text) override;
  int progress() const override;
  void setProgress(int position) override;
  void repaintProgress() override;
  void clearFileName() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void buildLayout();
  void applyBranding();

  // What the file dialog remembers from its last accepted use.
  QString m_lastFileName;
  int m_lastFilterIndex = 0;
  bool m_busy = false;
  bool m_closePending = false;
};

// The main window, from its creation until it is destroyed at shut-down.
extern TForm1* Form1;

// The address the link label opens; set by the branding, released at shut-down.
extern std::string LinkURL;

// The module's shut-down step: releases LinkURL.
void Unit1Shutdown();

}  // namespace ui
