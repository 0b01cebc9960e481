# CMake toolchain file for Norvane console programs:
#   cmake -DCMAKE_TOOLCHAIN_FILE=<kit>/cmake/norvane-console.cmake ...
# Executables link with obj-tui and the console start termentry.cpp.o.
set(NORVANE_APP_KIND console)
include(${CMAKE_CURRENT_LIST_DIR}/norvane-common.cmake)
