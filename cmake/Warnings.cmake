# Warning flags for every target of the project. Call dezevira_warnings(<target>).
function(dezevira_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wsign-conversion -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual)
  if(DEZEVIRA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
