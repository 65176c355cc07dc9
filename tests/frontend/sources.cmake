# The frontend tests that every system runs, by absolute path: this folder builds
# them for Linux, tests/windows/ for Windows.
set(frontend_portable_tests ${CMAKE_CURRENT_LIST_DIR}/standard_output_test.cpp)
