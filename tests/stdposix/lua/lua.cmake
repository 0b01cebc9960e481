# Lua 5.4 (included from stdposix.cmake, after stdc.cmake) from Debian's lua5.4 source package (its orig tarball and the
# package's two security fixes, fetched by scripts/setup.sh), built with
# trelk-std-cc as its makefile's "posix" target builds it (-DLUA_USE_POSIX),
# otherwise unchanged. lua.<script>: each script, given on standard input,
# prints the same under norvane-run as with Debian's own lua5.4.
if(NOT STDC_ENABLED)
  return()
endif()
set(LUA_TARBALL ${NORVANE_SOURCES}/lua5.4_5.4.4.orig.tar.gz)
set(LUA_DEBIAN ${NORVANE_SOURCES}/lua5.4_5.4.4-3+deb12u1.debian.tar.xz)
find_program(LUA_REFERENCE lua5.4)
if(NOT EXISTS ${LUA_TARBALL} OR NOT EXISTS ${LUA_DEBIAN} OR NOT LUA_REFERENCE)
  message(WARNING "lua5.4 or its source package missing: the Lua tests are left out (scripts/setup.sh)")
  return()
endif()

set(LUA_WORK ${CMAKE_CURRENT_BINARY_DIR}/lua-work)
set(LUA_SRC ${LUA_WORK}/lua-5.4.4/src)
if(NOT EXISTS ${LUA_WORK}/patched.stamp)
  file(REMOVE_RECURSE ${LUA_WORK})
  file(ARCHIVE_EXTRACT INPUT ${LUA_TARBALL} DESTINATION ${LUA_WORK})
  file(ARCHIVE_EXTRACT INPUT ${LUA_DEBIAN} DESTINATION ${LUA_WORK})
  foreach(fix 0004-cve-2022-28805.patch 0005-cve-2022-33099.patch)
    execute_process(COMMAND patch -s -p1 -i ${LUA_WORK}/debian/patches/${fix}
      WORKING_DIRECTORY ${LUA_WORK}/lua-5.4.4 RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "lua5.4: ${fix} does not apply")
    endif()
  endforeach()
  file(TOUCH ${LUA_WORK}/patched.stamp)
endif()

set(LUA_SOURCES "")
foreach(name lapi lcode lctype ldebug ldo ldump lfunc lgc llex lmem lobject lopcodes lparser lstate lstring
    ltable ltm lundump lvm lzio lauxlib lbaselib lcorolib ldblib liolib lmathlib loadlib loslib lstrlib
    ltablib lutf8lib linit lua)
  list(APPEND LUA_SOURCES ${LUA_SRC}/${name}.c)
endforeach()
std_image(lua c SOURCES ${LUA_SOURCES} FLAGS -O2 -DLUA_COMPAT_5_3 -DLUA_USE_POSIX)

foreach(script files time numbers tables coroutines)
  add_test(NAME lua.${script} COMMAND ${SAME} --stdin ${CMAKE_CURRENT_LIST_DIR}/${script}.lua
    -- ${LUA_REFERENCE} - -- ${RUN} --root {dir} ${lua_IMAGE} -)
endforeach()
