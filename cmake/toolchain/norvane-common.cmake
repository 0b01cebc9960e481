# What the kit's toolchain files share: C and C++ built for Norvane with
# clang 19 and ld.lld 19, with the same flags, objects and link order as the
# kit's drivers (trelk-c-tui and the others), run through norvane-run.
#
# Every path is found from this file's place in the kit (<kit>/cmake), so an
# unpacked kit works wherever it lies.
#
# A toolchain file sets, before it includes this one:
#   NORVANE_APP_KIND          console or window (chooses the runtime folder
#                             obj-tui or obj-gui and its start object)
# and may set, for a variant of the runtime (such as a standard C
# environment built on the kit):
#   NORVANE_RUNTIME_FOLDER    a runtime folder of the kit other than the kind's
#   NORVANE_START_OBJECT      the start object's file name in that folder
#   NORVANE_EXTRA_FLAGS       compile flags put before the kit's include folder
#   NORVANE_EXTRA_LINK_INPUTS files linked after the runtime objects, before
#                             the allocator archive
#
# Choices for the project (cache variables or -D on the first configure):
#   NORVANE_LLVM_BIN          folder of clang, clang++, ld.lld and llvm-ar
#                             (default: /usr/lib/llvm-19/bin, else clang's
#                             folder on PATH)
# Language standards: C11 and C++11 unless the project sets
# CMAKE_C_STANDARD / CMAKE_CXX_STANDARD (or a target its C_STANDARD,
# CXX_STANDARD). Optimisation: none unless a build type is chosen
# (CMAKE_BUILD_TYPE Release: -O3, RelWithDebInfo: -O2 -g, Debug: -g), as the
# driver compiles without -O unless given one.

set(CMAKE_SYSTEM_NAME Norvane)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})

get_filename_component(NORVANE_KIT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
if(NOT EXISTS "${NORVANE_KIT}/include/termcalls.h")
  message(FATAL_ERROR "Norvane toolchain: ${NORVANE_KIT} is not a Norvane kit folder "
                      "(no include/termcalls.h); use the toolchain file inside the kit")
endif()

if(NORVANE_APP_KIND STREQUAL "window")
  set(_norvane_folder obj-gui)
  set(_norvane_start start.cpp.o)
elseif(NORVANE_APP_KIND STREQUAL "console")
  set(_norvane_folder obj-tui)
  set(_norvane_start termentry.cpp.o)
else()
  message(FATAL_ERROR "Norvane toolchain: NORVANE_APP_KIND is \"${NORVANE_APP_KIND}\" "
                      "(console or window); use norvane-console.cmake or norvane-window.cmake")
endif()
if(NORVANE_RUNTIME_FOLDER)
  set(_norvane_folder ${NORVANE_RUNTIME_FOLDER})
endif()
if(NORVANE_START_OBJECT)
  set(_norvane_start ${NORVANE_START_OBJECT})
endif()
set(NORVANE_RUNTIME_DIR ${NORVANE_KIT}/${_norvane_folder})
foreach(f ${NORVANE_RUNTIME_DIR}/liballoc-x86_64.a ${NORVANE_RUNTIME_DIR}/${_norvane_start})
  if(NOT EXISTS "${f}")
    message(FATAL_ERROR "Norvane toolchain: the kit has no ${f}")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/norvane-tools.cmake)

# The driver's compile options.
set(_norvane_flags "-Wall -ffreestanding -fno-builtin -m64 -fno-stack-protector -fno-exceptions -fshort-wchar -nostdinc")
string(APPEND _norvane_flags " ${NORVANE_EXTRA_FLAGS} -I${NORVANE_KIT}/include -Wno-writable-strings -D__NORVANE_OS__")
set(CMAKE_C_FLAGS_INIT "${_norvane_flags} -std=c11")
set(CMAKE_CXX_FLAGS_INIT "${_norvane_flags} -std=c++11")
set(CMAKE_ASM_FLAGS_INIT "-nostdinc -I${NORVANE_KIT}/include -D__NORVANE_OS__")

# The driver's link: ld.lld, text at 0x200000, the runtime folder's objects
# (every .o at any depth but the start objects, sorted by path), the
# allocator archive, the start object, then the program's objects and
# libraries. Link options given to targets are ld.lld's.
file(GLOB_RECURSE _norvane_objects LIST_DIRECTORIES false "${NORVANE_RUNTIME_DIR}/*.o")
list(FILTER _norvane_objects EXCLUDE REGEX "/(start|termentry)\\.cpp\\.o$")
list(SORT _norvane_objects)
set(NORVANE_RUNTIME_OBJECTS ${_norvane_objects})
set(_norvane_link "\"${NORVANE_LLD}\" -m elf_x86_64 -Ttext=0x200000 <LINK_FLAGS>")
foreach(f ${_norvane_objects} ${NORVANE_EXTRA_LINK_INPUTS} ${NORVANE_RUNTIME_DIR}/liballoc-x86_64.a
          ${NORVANE_RUNTIME_DIR}/${_norvane_start})
  string(APPEND _norvane_link " \"${f}\"")
endforeach()
string(APPEND _norvane_link " <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
set(CMAKE_C_LINK_EXECUTABLE "${_norvane_link}")
set(CMAKE_CXX_LINK_EXECUTABLE "${_norvane_link}")
set(CMAKE_ASM_LINK_EXECUTABLE "${_norvane_link}")
