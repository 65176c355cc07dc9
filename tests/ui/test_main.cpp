// Test entry for the window tests: one application object for the whole run, as
// the program has.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include "ui/application.h"

int main(int argc, char** argv) {
  // The tests never open windows on a real display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The tests drive Qt's own file dialog; a platform theme from the developer's
  // desktop would put its own dialog in its place.
  qunsetenv("QT_QPA_PLATFORMTHEME");
  // A configuration folder of the run's own, which the tests look into and which
  // no run leaves anything in the developer's.
  QTemporaryDir config;
  if (!config.isValid()) return 1;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  ::testing::InitGoogleTest(&argc, argv);
  ui::Application application(argc, argv);
  application.setTitle("Dado Dezevira");
  return RUN_ALL_TESTS();
}
