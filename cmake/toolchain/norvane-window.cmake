# CMake toolchain file for Norvane window programs:
#   cmake -DCMAKE_TOOLCHAIN_FILE=<kit>/cmake/norvane-window.cmake ...
# Executables link with obj-gui and the window start start.cpp.o.
set(NORVANE_APP_KIND window)
include(${CMAKE_CURRENT_LIST_DIR}/norvane-common.cmake)
