// Test entry for the window tests: one application object for the whole run, as
// the program has.
#include <gtest/gtest.h>

#include <QByteArray>

#include "ui/application.h"

int main(int argc, char** argv) {
  // The tests never open windows on a real display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  ui::Application application(argc, argv);
  application.setTitle("Dado Dezevira");
  return RUN_ALL_TESTS();
}
