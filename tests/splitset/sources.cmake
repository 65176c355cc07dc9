# The splitset tests that every system runs and their support, by absolute path:
# this folder builds them for Linux, tests/windows/ for Windows.
set(_dir ${CMAKE_CURRENT_LIST_DIR})
if(WIN32)
  set(splitset_test_support_sources ${_dir}/test_support.cpp ${_dir}/test_support_win.cpp)
else()
  set(splitset_test_support_sources ${_dir}/test_support.cpp ${_dir}/test_support_posix.cpp)
endif()
set(splitset_portable_tests
  ${_dir}/buffered_hash_test.cpp
  ${_dir}/checksum_list_test.cpp
  ${_dir}/checksum_set_test.cpp
  ${_dir}/created_files_test.cpp
  ${_dir}/hash_pool_test.cpp
  ${_dir}/int_conversion_test.cpp
  ${_dir}/line_splitter_test.cpp
  ${_dir}/main_file_test.cpp
  ${_dir}/places_test.cpp
  ${_dir}/progress_test.cpp
  ${_dir}/split_join_test.cpp
  ${_dir}/stream_join_test.cpp
  ${_dir}/stream_split_test.cpp)
