# The ExeMod tests that every system runs and their fixtures, by absolute path: this
# folder builds them for Linux, tests/windows/ for Windows.
set(_dir ${CMAKE_CURRENT_LIST_DIR})
if(WIN32)
  set(exemod_test_fixture_sources ${_dir}/jpeg_fixtures.cpp ${_dir}/process_harness_win.cpp)
else()
  set(exemod_test_fixture_sources ${_dir}/jpeg_fixtures.cpp ${_dir}/process_harness_posix.cpp)
endif()
set(exemod_test_support_sources ${_dir}/test_support.cpp)
set(exemod_probe_sources ${_dir}/startup_probe.cpp)
set(exemod_portable_tests
  ${_dir}/exe_mod_test.cpp
  ${_dir}/trailer_test.cpp
  ${_dir}/jpeg_picture_test.cpp
  ${_dir}/trailer_writer_test.cpp
  ${_dir}/branding_test.cpp
  ${_dir}/startup_test.cpp
  ${_dir}/marker_scan_test.cpp
  ${_dir}/program_image_test.cpp)
