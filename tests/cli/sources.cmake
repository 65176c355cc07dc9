# The command line's unit tests, which every system runs, by absolute path: this
# folder builds them for Linux, tests/windows/ for Windows.
set(cli_unit_tests
  ${CMAKE_CURRENT_LIST_DIR}/console_host_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/options_test.cpp)
