// The main of the test programs that make windows under Wine. Now and then such a
// process, under load, hangs in its own end after every test has passed (in the
// system's libraries as they let go of the process), and CTest would count a
// timeout. The result is known once the tests have run: the output is flushed and
// the process ends with it at once.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::fflush(stdout);
  std::fflush(stderr);
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(result));
  return result;
}
