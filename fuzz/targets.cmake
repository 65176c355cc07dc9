# Each fuzz target's own sources, by absolute path: fuzz/ builds them with
# libFuzzer, tests/fuzz/ with a plain main that replays their seed corpora.
set(fuzz_main_file_sources
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_main_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reference_main_file.cpp)
set(fuzz_trailer_sources ${CMAKE_CURRENT_LIST_DIR}/fuzz_trailer.cpp)
set(fuzz_checksum_list_sources ${CMAKE_CURRENT_LIST_DIR}/fuzz_checksum_list.cpp)
