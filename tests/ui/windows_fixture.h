#pragma once

#include <gtest/gtest.h>

#include <QTest>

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
