# Long builds of outside code (newlib, the LLVM runtimes) are kept outside the
# build folder, in NORVANE_CACHE, one folder per build named by a hash of
# everything that goes into it: a new build folder, a fresh clone or another
# work tree finds a finished one there and skips the build.
#
#   norvane_cache_prefix(<var> <name> FILES <file>... VALUES <text>...)
#
# sets <var> to the folder for those inputs and <var>_READY to TRUE when a
# finished build is already there. A build installs into <var>_STAGE and ends
# with norvane_cache_commit_command(), which moves it into place at once. The
# staging folder is named by the inputs and the build folder: a CMake re-run
# in the middle of a build names the same folder, so the running build's
# install step still finds it, and two build folders building the same inputs
# at once never mix (the first to finish is kept, the other dropped).

if(DEFINED ENV{NORVANE_CACHE})
  set(_cache_default $ENV{NORVANE_CACHE})
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(_cache_default $ENV{XDG_CACHE_HOME}/norvane-kit)
elseif(DEFINED ENV{HOME})
  set(_cache_default $ENV{HOME}/.cache/norvane-kit)
else()
  set(_cache_default ${CMAKE_BINARY_DIR}/outside-cache)
endif()
set(NORVANE_CACHE ${_cache_default} CACHE PATH "folder of outside builds kept across build folders")

function(norvane_cache_prefix var name)
  cmake_parse_arguments(C "" "" "FILES;VALUES" ${ARGN})
  set(text "${name}")
  foreach(f ${C_FILES})
    if(NOT EXISTS ${f})
      message(FATAL_ERROR "${name}: input ${f} not found")
    endif()
    file(SHA256 ${f} h)
    string(APPEND text "|${h}")
  endforeach()
  string(APPEND text "|${C_VALUES}")
  string(SHA256 key "${text}")
  string(SUBSTRING ${key} 0 16 key)
  set(dir ${NORVANE_CACHE}/${name}-${key})
  string(SHA256 tag "${CMAKE_BINARY_DIR}")
  string(SUBSTRING ${tag} 0 8 tag)
  set(${var} ${dir} PARENT_SCOPE)
  set(${var}_STAGE ${dir}.part-${tag} PARENT_SCOPE)
  if(EXISTS ${dir}/.complete)
    set(${var}_READY TRUE PARENT_SCOPE)
  else()
    set(${var}_READY FALSE PARENT_SCOPE)
  endif()
endfunction()

# The command that ends a cached build: <stage> becomes <dir> (or is dropped
# when another build finished the same inputs first).
function(norvane_cache_commit_command var stage dir)
  set(${var} ${CMAKE_COMMAND} -DSTAGE=${stage} -DDIR=${dir} -P ${CMAKE_SOURCE_DIR}/cmake/cache_commit.cmake
      PARENT_SCOPE)
endfunction()
