# CMake toolchain file for Norvane window programs in the standard C and C++
# environment (the C library, libc++, exceptions):
#   cmake -DCMAKE_TOOLCHAIN_FILE=<kit>/cmake/norvane-std-window.cmake ...
set(NORVANE_APP_KIND window)
include(${CMAKE_CURRENT_LIST_DIR}/norvane-std-common.cmake)
