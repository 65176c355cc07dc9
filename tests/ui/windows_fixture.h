#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

#include "gui_test_support.h"
#include "ui/about_window.h"
#include "ui/main_window.h"
#include "ui/segment_size_dialog.h"

// The three windows as the program creates them, with the main window shown and
// active.
class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mainWindow = std::make_unique<ui::MainWindow>();
    aboutWindow = &mainWindow->aboutWindow();
    sizeDialog = &mainWindow->segmentSizeDialog();
    form = guitest::MainWindowControls(*mainWindow);
    aboutForm = guitest::AboutWindowControls(*aboutWindow);
    sizeForm = guitest::SegmentSizeDialogControls(*sizeDialog);
    // The link has an address, as a branded program's has: without one it is no link.
    mainWindow->model().applyBranding({"Dado Dezevira", "Visit my website", kLinkAddress});
    mainWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow.get()));
  }

  void TearDown() override { mainWindow.reset(); }

  static constexpr const char* kLinkAddress = "https://example.org/";

  std::unique_ptr<ui::MainWindow> mainWindow;
  ui::AboutWindow* aboutWindow = nullptr;  // the main window's
  ui::SegmentSizeDialog* sizeDialog = nullptr;
  guitest::MainWindowControls form;
  guitest::AboutWindowControls aboutForm;
  guitest::SegmentSizeDialogControls sizeForm;
};

// The windows, with a temporary directory for the files of an operation, and the
// highest position the progress bar has reached.
class OperationWindowsTest : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    QObject::connect(form.progressBar, &QProgressBar::valueChanged, mainWindow.get(),
                     [this](int v) { highest = std::max(highest, v); });
  }

  // Ticks the custom size at kb KB and puts source in the name field: a split set up.
  void prepareSplit(const QString& source, int kb = 1) {
    if (!form.customSizeCheck->isChecked()) guitest::click(form.customSizeCheck);
    form.customSizeSpin->setText(QString::number(kb));
    form.fileNameEdit->setText(source);
  }

  // Runs "Go !", waits until the operation's outcome has been shown and returns the
  // message boxes shown; the progress bar's position while each was up goes to
  // progressAtBox. A question is answered with `answer` (else no).
  std::vector<guitest::SeenBox> go(QMessageBox::StandardButton answer = QMessageBox::NoButton) {
    guitest::ModalAnswerer answerer;
    answerer.answer = answer;
    answerer.onBox = [this](const guitest::SeenBox&) {
      progressAtBox.push_back(form.progressBar->value());
    };
    guitest::click(form.goButton);
    waitForTheEnd();
    return answerer.boxes;
  }

  // Waits (at most 50 s) until no operation runs in the main window any more.
  void waitForTheEnd() {
    EXPECT_TRUE(QTest::qWaitFor([this] { return !mainWindow->isBusy(); }, 50'000));
  }

  QTemporaryDir dir;
  int highest = 0;
  std::vector<int> progressAtBox;
};
