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
    form1 = std::make_unique<ui::TForm1>();
    form2 = std::make_unique<ui::TForm2>();
    form3 = std::make_unique<ui::TForm3>();
    form1->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form1.get()));
  }

  void TearDown() override {
    form1.reset();
    form2.reset();
    form3.reset();
  }

  std::unique_ptr<ui::TForm1> form1;
  std::unique_ptr<ui::TForm2> form2;
  std::unique_ptr<ui::TForm3> form3;
};
