# What the standard environment's toolchain files share: C and C++ built for
# Norvane against the standard C library and libc++ of <kit>/stdc, with the
# same flags, objects and link line as trelk-std-cc and trelk-std-c++ (a
# change here is a change there), run through norvane-run.
#
# Every path is found from this file's place in the kit (<kit>/cmake).
#
# A toolchain file sets, before it includes this one:
#   NORVANE_APP_KIND          console or window (the start object)
#
# Choices for the project (cache variables or -D on the first configure):
#   NORVANE_LLVM_BIN          folder of clang, clang++, ld.lld and llvm-ar
#                             (default: /usr/lib/llvm-19/bin, else clang's
#                             folder on PATH)
#   NORVANE_CXX_EXCEPTIONS    ON (default): C++ compiles with exceptions, as
#                             a C++ project usually expects and as
#                             trelk-std-c++ does; OFF: -fno-exceptions
# Language standards and optimisation are the project's (CMAKE_C_STANDARD,
# CMAKE_CXX_STANDARD, CMAKE_BUILD_TYPE), clang's defaults otherwise.

set(CMAKE_SYSTEM_NAME Norvane)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})

get_filename_component(NORVANE_KIT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(NORVANE_STD ${NORVANE_KIT}/stdc)
if(NOT EXISTS "${NORVANE_STD}/lib/libc++.a")
  message(FATAL_ERROR "Norvane toolchain: ${NORVANE_KIT} has no standard environment "
                      "(no stdc/lib/libc++.a); use the toolchain file inside a kit built with it")
endif()
if(NORVANE_APP_KIND STREQUAL "window")
  set(_norvane_start start.o)
elseif(NORVANE_APP_KIND STREQUAL "console")
  set(_norvane_start termentry.o)
else()
  message(FATAL_ERROR "Norvane toolchain: NORVANE_APP_KIND is \"${NORVANE_APP_KIND}\" "
                      "(console or window); use norvane-std-console.cmake or norvane-std-window.cmake")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/norvane-tools.cmake)
option(NORVANE_CXX_EXCEPTIONS "C++ compiled with exceptions" ON)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES NORVANE_CXX_EXCEPTIONS)
list(APPEND CMAKE_FIND_ROOT_PATH ${NORVANE_STD})

# trelk-std's compile options.
set(_norvane_c "-nostdinc -isystem ${NORVANE_STD}/include/posix -isystem ${NORVANE_STD}/include/compiler")
string(APPEND _norvane_c " -isystem ${NORVANE_STD}/include/newlib")
string(APPEND _norvane_c " -idirafter ${NORVANE_KIT}/include -D__NORVANE_OS__ -D__NORVANE_STDC__ -femulated-tls")
set(CMAKE_C_FLAGS_INIT "${_norvane_c} -Wno-error=implicit-function-declaration -Wno-error=implicit-int")
string(APPEND CMAKE_C_FLAGS_INIT " -Wno-error=int-conversion -Wno-error=incompatible-pointer-types")
set(CMAKE_CXX_FLAGS_INIT "-isystem ${NORVANE_STD}/include/c++/v1 -D_GNU_SOURCE ${_norvane_c}")
if(NOT NORVANE_CXX_EXCEPTIONS)
  string(APPEND CMAKE_CXX_FLAGS_INIT " -fno-exceptions")
endif()
set(CMAKE_ASM_FLAGS_INIT "${_norvane_c}")

# trelk-std's link: the start object, the program's objects and libraries,
# then the standard libraries as one group.
set(_norvane_link "\"${NORVANE_LLD}\" -m elf_x86_64 -static -Ttext=0x200000 --undefined=__dso_handle")
string(APPEND _norvane_link " --gc-sections --eh-frame-hdr \"--defsym=__eh_frame_start=ADDR(.eh_frame)\""
  " \"--defsym=__eh_frame_end=ADDR(.eh_frame)+SIZEOF(.eh_frame)\""
  " \"--defsym=__eh_frame_hdr_start=ADDR(.eh_frame_hdr)\""
  " \"--defsym=__eh_frame_hdr_end=ADDR(.eh_frame_hdr)+SIZEOF(.eh_frame_hdr)\""
  " <LINK_FLAGS> -L \"${NORVANE_STD}/lib\" \"${NORVANE_STD}/lib/${_norvane_start}\""
  " <OBJECTS> <LINK_LIBRARIES> --start-group")
foreach(lib libnorvane.a libc++.a libc++abi.a libunwind.a libc.a libm.a libatomic.a libclang_rt.builtins-x86_64.a)
  string(APPEND _norvane_link " \"${NORVANE_STD}/lib/${lib}\"")
endforeach()
string(APPEND _norvane_link " --end-group -o <TARGET>")
set(CMAKE_C_LINK_EXECUTABLE "${_norvane_link}")
set(CMAKE_CXX_LINK_EXECUTABLE "${_norvane_link}")
set(CMAKE_ASM_LINK_EXECUTABLE "${_norvane_link}")
