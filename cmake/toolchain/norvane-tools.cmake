# What every Norvane toolchain file shares: the LLVM 19 tools (clang,
# clang++, ld.lld, llvm-ar for the x86_64-unknown-elf target), programs run
# through the kit's norvane-run, and headers and libraries looked for in the
# kit. Included by norvane-common.cmake and norvane-std-common.cmake once
# NORVANE_KIT is known.

# The LLVM 19 tools.
if(NOT NORVANE_LLVM_BIN)
  if(DEFINED ENV{NORVANE_LLVM_BIN})
    set(NORVANE_LLVM_BIN $ENV{NORVANE_LLVM_BIN})
  elseif(EXISTS /usr/lib/llvm-19/bin/clang)
    set(NORVANE_LLVM_BIN /usr/lib/llvm-19/bin)
  else()
    find_program(_norvane_clang NAMES clang-19 clang)
    if(NOT _norvane_clang)
      message(FATAL_ERROR "Norvane toolchain: clang 19 not found; install clang-19 and lld-19 "
                          "or set NORVANE_LLVM_BIN to their folder")
    endif()
    get_filename_component(NORVANE_LLVM_BIN "${_norvane_clang}" DIRECTORY)
  endif()
endif()
set(NORVANE_LLVM_BIN ${NORVANE_LLVM_BIN} CACHE PATH "Folder of clang, clang++, ld.lld and llvm-ar")
set(_norvane_exe "")
if(CMAKE_HOST_WIN32)
  set(_norvane_exe .exe)  # LLVM for Windows: the tools' files end in .exe
endif()
set(CMAKE_C_COMPILER ${NORVANE_LLVM_BIN}/clang${_norvane_exe})
set(CMAKE_CXX_COMPILER ${NORVANE_LLVM_BIN}/clang++${_norvane_exe})
set(CMAKE_ASM_COMPILER ${NORVANE_LLVM_BIN}/clang${_norvane_exe})
set(CMAKE_AR ${NORVANE_LLVM_BIN}/llvm-ar${_norvane_exe} CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${NORVANE_LLVM_BIN}/llvm-ranlib${_norvane_exe} CACHE FILEPATH "Archive indexer")
set(NORVANE_LLD ${NORVANE_LLVM_BIN}/ld.lld${_norvane_exe})
foreach(lang C CXX ASM)
  set(CMAKE_${lang}_COMPILER_TARGET x86_64-unknown-elf)
endforeach()
# The compiler checks build a static library: nothing to link yet.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES NORVANE_LLVM_BIN)

# Programs run through norvane-run: add_test() commands that name an
# executable target, and try_run(). The program sees the test's working
# folder as "/", read-only (norvane-run's default root), so no test can change
# the build's own files; a target whose tests must write there names a folder
# with its own CROSSCOMPILING_EMULATOR (norvane-run --write DIR). (On Windows
# the kit has no norvane-run: ctest runs in WSL 2, with the Linux kit.)
set(CMAKE_CROSSCOMPILING_EMULATOR ${NORVANE_KIT}/bin/norvane-run)

# Headers and libraries are looked for in the kit, programs on the host.
set(CMAKE_FIND_ROOT_PATH ${NORVANE_KIT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# compile_commands.json for clangd and other tools.
if(NOT DEFINED CMAKE_EXPORT_COMPILE_COMMANDS)
  set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
endif()
