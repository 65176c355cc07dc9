#pragma once

#include <gtest/gtest.h>

#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

#include "ui/about_window.h"
#include "ui/main_window.h"
#include "ui/segment_size_dialog.h"

// The three windows as the program creates them, with the main window shown and
// active.
class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mainWindow = std::make_unique<ui::MainWindow>();
    aboutWindow = std::make_unique<ui::AboutWindow>();
    sizeDialog = std::make_unique<ui::SegmentSizeDialog>();
    mainWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow.get()));
  }

  void TearDown() override {
    mainWindow.reset();
    aboutWindow.reset();
    sizeDialog.reset();
  }

  std::unique_ptr<ui::MainWindow> mainWindow;
  std::unique_ptr<ui::AboutWindow> aboutWindow;
  std::unique_ptr<ui::SegmentSizeDialog> sizeDialog;
};

// The windows, with a temporary directory for the files of an operation, and the
// highest position the progress bar has reached.
class OperationWindowsTest : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    QObject::connect(mainWindow->progressBar, &QProgressBar::valueChanged, mainWindow.get(),
                     [this](int v) { highest = std::max(highest, v); });
  }

  QTemporaryDir dir;
  int highest = 0;
};
