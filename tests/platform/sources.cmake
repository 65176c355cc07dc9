# The platform tests that every system runs, by absolute path: this folder builds
# them for Linux, tests/windows/ for Windows (beside the Windows layer's own).
set(platform_portable_tests ${CMAKE_CURRENT_LIST_DIR}/ascii_test.cpp)
