# Cross-building for Windows with Debian's MinGW-w64 compilers, in their posix
# thread variant (the win32 one has no std::mutex or std::thread). Included by
# mingw-w64-<arch>.cmake, which sets dezevira_mingw_arch (x86_64 or i686).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${dezevira_mingw_arch})
set(CMAKE_C_COMPILER ${dezevira_mingw_arch}-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER ${dezevira_mingw_arch}-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER ${dezevira_mingw_arch}-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${dezevira_mingw_arch}-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
