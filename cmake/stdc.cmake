# The standard C and C++ environment at build/kit/stdc: newlib built from
# Debian's newlib-source for the Norvane target (cached outside the build folder),
# its system layer (outside/stdc), the compiler's own headers, the C++ library
# (cmake/libcxx.cmake), the runtime objects with the runtime's C library names
# moved aside, and the commands trelk-std-cc and trelk-std-c++.

set(NEWLIB_TARBALL /usr/src/newlib/newlib-3.3.0.tar.xz)
if(NOT EXISTS ${NEWLIB_TARBALL})
  message(WARNING "newlib-source missing: the standard environment is not built "
                  "(scripts/setup.sh installs it)")
  set(STDC_ENABLED OFF)
  return()
endif()
set(STDC_ENABLED ON)

# newlib is built once for its inputs and kept in the outside-build cache
# (cmake/cache.cmake); NEWLIB_PREBUILT names another installed newlib for the
# Norvane target instead.
include(${CMAKE_SOURCE_DIR}/cmake/cache.cmake)
set(NEWLIB_PREBUILT "" CACHE PATH "an installed newlib for the Norvane target; empty: the cached build")
include(ExternalProject)
set(NEWLIB_CC "${LLVM_BIN}/clang --target=x86_64-unknown-elf -nostdlibinc")
# MALLOC_PROVIDED: the library's allocation entry points come from the system
# layer, over the kit's allocator. Old C that clang 19 rejects by default is
# let through; warnings of outside code are not ours to fix.
set(NEWLIB_CFLAGS "-O2 -g -ffunction-sections -fdata-sections -fno-stack-protector -DMALLOC_PROVIDED \
-Wno-error=implicit-function-declaration -Wno-error=int-conversion \
-Wno-error=incompatible-pointer-types -Wno-error=implicit-int -w")
set(NEWLIB_CONFIGURE --target=x86_64-elf
  --disable-multilib --disable-newlib-supplied-syscalls --enable-newlib-io-long-long
  --enable-newlib-io-c99-formats --enable-newlib-io-long-double --disable-newlib-multithread
  --disable-nls)
if(NEWLIB_PREBUILT)
  set(NEWLIB_PREFIX ${NEWLIB_PREBUILT})
  add_custom_target(newlib)
else()
  execute_process(COMMAND ${LLVM_BIN}/clang --version OUTPUT_VARIABLE clang_version)
  norvane_cache_prefix(NEWLIB_PREFIX newlib FILES ${NEWLIB_TARBALL}
    VALUES "${NEWLIB_CC}" "${NEWLIB_CFLAGS}" "${NEWLIB_CONFIGURE}" "${clang_version}")
  if(NEWLIB_PREFIX_READY)
    add_custom_target(newlib)
  else()
    norvane_cache_commit_command(commit ${NEWLIB_PREFIX_STAGE} ${NEWLIB_PREFIX})
    ExternalProject_Add(newlib
      URL ${NEWLIB_TARBALL}
      DOWNLOAD_EXTRACT_TIMESTAMP TRUE
      PREFIX ${CMAKE_BINARY_DIR}/stdc/newlib-work
      INSTALL_DIR ${NEWLIB_PREFIX_STAGE}
      CONFIGURE_COMMAND <SOURCE_DIR>/configure ${NEWLIB_CONFIGURE} --prefix=<INSTALL_DIR>
        CC_FOR_TARGET=${NEWLIB_CC} AS_FOR_TARGET=${NEWLIB_CC}\ -c
        AR_FOR_TARGET=${LLVM_BIN}/llvm-ar RANLIB_FOR_TARGET=${LLVM_BIN}/llvm-ranlib
        NM_FOR_TARGET=${LLVM_BIN}/llvm-nm READELF_FOR_TARGET=${LLVM_BIN}/llvm-readelf
        OBJDUMP_FOR_TARGET=${LLVM_BIN}/llvm-objdump
        CFLAGS_FOR_TARGET=${NEWLIB_CFLAGS}
      BUILD_COMMAND make -j2 all-target-newlib
      INSTALL_COMMAND make install-target-newlib COMMAND ${commit}
      BUILD_BYPRODUCTS ${NEWLIB_PREFIX}/x86_64-elf/lib/libc.a ${NEWLIB_PREFIX}/x86_64-elf/lib/libm.a
      LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON)
  endif()
endif()
set(NEWLIB_LIB ${NEWLIB_PREFIX}/x86_64-elf/lib)
set(NEWLIB_INCLUDE ${NEWLIB_PREFIX}/x86_64-elf/include)
set(STD_DIR ${KIT_DIR}/stdc)
set(STD_WORK ${CMAKE_BINARY_DIR}/stdc)
include(${CMAKE_SOURCE_DIR}/cmake/libcxx.cmake)

# Headers: the system layer's POSIX headers (outside/stdc/include, searched
# first: they add to or stand in for the C library's, reaching it with
# #include_next), the compiler's own (float.h, stdatomic.h: the C library's
# stdatomic.h is left out, the compiler's is complete), the C library's, and
# libc++'s as built for Norvane, with the headers that cannot work here
# replaced by one clear error (outside/stdc/cxx/refused).
set(STD_HEADERS_STAMP ${STD_WORK}/headers.stamp)
file(GLOB STD_REFUSED CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/outside/stdc/cxx/refused/*)
add_custom_command(OUTPUT ${STD_HEADERS_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${STD_DIR}/include
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/outside/stdc/include ${STD_DIR}/include/posix
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${NEWLIB_INCLUDE} ${STD_DIR}/include/newlib
  COMMAND ${CMAKE_COMMAND} -E rm -f ${STD_DIR}/include/newlib/stdatomic.h
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${LLVM_BIN}/../lib/clang/19/include ${STD_DIR}/include/compiler
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${LIBCXX_HEADERS} ${STD_DIR}/include/c++/v1
  COMMAND ${CMAKE_COMMAND} -E copy ${STD_REFUSED} ${STD_DIR}/include/c++/v1
  COMMAND ${CMAKE_COMMAND} -E touch ${STD_HEADERS_STAMP}
  DEPENDS newlib llvm_runtimes ${STD_REFUSED} ${STD_OVERLAY_HEADERS} ${NEWLIB_LIB}/libc.a ${LIBCXX_LIBS}
  COMMENT "standard environment headers"
  VERBATIM)

# The commands, one script under two names.
set(STD_TOOLS "")
foreach(name trelk-std-cc trelk-std-c++)
  add_custom_command(OUTPUT ${KIT_DIR}/bin/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/outside/stdc/trelk-std ${KIT_DIR}/bin/${name}
    DEPENDS ${CMAKE_SOURCE_DIR}/outside/stdc/trelk-std VERBATIM)
  list(APPEND STD_TOOLS ${KIT_DIR}/bin/${name})
endforeach()
# Their Windows form, one program under two names (kit/bin/windows), cross-built
# with MinGW-w64 like the Windows drivers: it starts clang and lld directly.
if(MINGW_CXX)
  set(STD_WINDOWS_CC ${KIT_DIR}/bin/windows/trelk-std-cc.exe)
  set(STD_WINDOWS_CXX ${KIT_DIR}/bin/windows/trelk-std-c++.exe)
  add_custom_command(OUTPUT ${STD_WINDOWS_CC} ${STD_WINDOWS_CXX}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KIT_DIR}/bin/windows
    COMMAND ${MINGW_CXX} -O2 -Wall -Wextra -municode -static -s
            ${CMAKE_SOURCE_DIR}/outside/stdc/trelk-std-windows.cpp -o ${STD_WINDOWS_CC}
    COMMAND ${CMAKE_COMMAND} -E copy ${STD_WINDOWS_CC} ${STD_WINDOWS_CXX}
    DEPENDS ${CMAKE_SOURCE_DIR}/outside/stdc/trelk-std-windows.cpp
    COMMENT "Windows commands trelk-std-cc.exe, trelk-std-c++.exe"
    VERBATIM)
  list(APPEND STD_TOOLS ${STD_WINDOWS_CC} ${STD_WINDOWS_CXX})
endif()

# The runtime objects a standard program links: the gate, the native console,
# file, process and window calls, the XML reader and the start objects. The
# runtime's own C library names (rtcore, charclass) become __napi_<name> in
# all of them, so the runtime keeps its exact behaviour inside while programs
# get the standard library's functions under the standard names. The
# runtime's fast memory and string functions (STD_FAST: vector loops, string
# moves) keep their names and stand in for the C library's portable ones; they
# are weak, so a program's own definition of one still wins.
set(STD_FAST memcpy memmove memset strlen strcmp strchr strchrnul)
list(JOIN STD_FAST "\\|" fast_names)
set(STD_WEAKEN "")
foreach(name ${STD_FAST})
  list(APPEND STD_WEAKEN --weaken-symbol=${name})
endforeach()
set(STD_RENAMES ${STD_WORK}/renames.txt)
add_custom_command(OUTPUT ${STD_RENAMES}
  COMMAND sh -c "${LLVM_BIN}/llvm-nm --defined-only -g -j $0 $1 | sed -n -e '/^\\(${fast_names}\\)$/d' -e '/^[^:]\\{1,\\}$/s/.*/& __napi_&/p' > $2"
          ${CMAKE_BINARY_DIR}/rt/rtcore.cpp.o ${CMAKE_BINARY_DIR}/rt/charclass.cpp.o ${STD_RENAMES}
  DEPENDS ${CMAKE_BINARY_DIR}/rt/rtcore.cpp.o ${CMAKE_BINARY_DIR}/rt/charclass.cpp.o
  VERBATIM)
set(STD_MEMBERS "")
foreach(name sysgate termcalls rtcore charclass napi_xml wincalls)
  set(out ${STD_WORK}/members/${name}.cpp.o)
  set(weaken "")
  if(name STREQUAL "rtcore")
    set(weaken ${STD_WEAKEN})
  endif()
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${STD_WORK}/members
    COMMAND ${LLVM_BIN}/llvm-objcopy --redefine-syms=${STD_RENAMES} ${weaken} ${CMAKE_BINARY_DIR}/rt/${name}.cpp.o ${out}
    DEPENDS ${CMAKE_BINARY_DIR}/rt/${name}.cpp.o ${STD_RENAMES} VERBATIM)
  list(APPEND STD_MEMBERS ${out})
endforeach()
foreach(pair "rt/termentry.cpp.o;termentry.o" "outside/start.cpp.o;start.o")
  list(GET pair 0 from)
  list(GET pair 1 to)
  add_custom_command(OUTPUT ${STD_DIR}/lib/${to}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${STD_DIR}/lib
    COMMAND ${LLVM_BIN}/llvm-objcopy --redefine-syms=${STD_RENAMES} ${CMAKE_BINARY_DIR}/${from} ${STD_DIR}/lib/${to}
    DEPENDS ${CMAKE_BINARY_DIR}/${from} ${STD_RENAMES} VERBATIM)
  list(APPEND STD_TOOLS ${STD_DIR}/lib/${to})
endforeach()
# From the allocator archive: the allocator and its thread flag, the program entry the start objects share (__nrt_main) and the constructor
# runner; exit, atexit, errno and environ are the C library's here.
foreach(name alloc threads entry init)
  list(APPEND STD_MEMBERS ${CMAKE_BINARY_DIR}/outside/${name}.cpp.o)
endforeach()

# The system layer, compiled against the C library's headers.
set(STD_INCLUDES -isystem ${STD_DIR}/include/posix -isystem ${STD_DIR}/include/compiler -isystem ${STD_DIR}/include/newlib
  -idirafter ${CMAKE_SOURCE_DIR}/user/napi/include)
set(STD_OPTIONS -O2 -g -Wall -Wextra -ffunction-sections -fdata-sections)
set(STD_CFLAGS --target=x86_64-unknown-elf -nostdinc ${STD_INCLUDES} ${STD_OPTIONS} ${KIT_SOURCE_MAP})
file(GLOB STD_GLUE CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/outside/stdc/*.c)
foreach(src ${STD_GLUE})
  get_filename_component(name ${src} NAME)
  set(out ${STD_WORK}/members/${name}.o)
  add_custom_command(OUTPUT ${out}
    COMMAND ${LLVM_BIN}/clang ${STD_CFLAGS} -std=gnu11 -MD -MF ${out}.d -c ${src} -o ${out}
    DEPENDS ${src} ${STD_HEADERS_STAMP} DEPFILE ${out}.d VERBATIM)
  list(APPEND STD_MEMBERS ${out})
endforeach()

# strtod's common case (outside/stdc/strtod_fast.cpp) with fast_float, from
# Debian's libfast-float-dev: its headers alone are copied in, so nothing else
# of the host's /usr/include is seen.
find_path(FAST_FLOAT_INCLUDE fast_float/fast_float.h)
if(NOT FAST_FLOAT_INCLUDE)
  message(FATAL_ERROR "fast_float/fast_float.h not found: scripts/setup.sh installs libfast-float-dev")
endif()
set(FAST_FLOAT_COPY ${STD_WORK}/fast_float-include)
set(out ${STD_WORK}/members/strtod_fast.cpp.o)
add_custom_command(OUTPUT ${out}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${FAST_FLOAT_INCLUDE}/fast_float ${FAST_FLOAT_COPY}/fast_float
  COMMAND ${LLVM_BIN}/clang++ --target=x86_64-unknown-elf -nostdinc -isystem ${STD_DIR}/include/c++/v1 ${STD_INCLUDES}
          -isystem ${FAST_FLOAT_COPY} ${STD_OPTIONS} ${KIT_SOURCE_MAP} -std=c++17 -fno-exceptions -fno-rtti -D_GNU_SOURCE
          -MD -MF ${out}.d -c ${CMAKE_SOURCE_DIR}/outside/stdc/strtod_fast.cpp -o ${out}
  DEPENDS ${CMAKE_SOURCE_DIR}/outside/stdc/strtod_fast.cpp ${STD_HEADERS_STAMP} ${FAST_FLOAT_INCLUDE}/fast_float/fast_float.h
  DEPFILE ${out}.d VERBATIM)
list(APPEND STD_MEMBERS ${out})

include(${CMAKE_SOURCE_DIR}/cmake/musl-parts.cmake)
list(APPEND STD_MEMBERS ${MUSL_MEMBERS})

# printf's engine from the C library's own source with one change
# (outside/stdc/newlib/vfprintf-subnormal.patch): %a of a subnormal double is
# written 0x0.<digits>p-1022 as glibc writes it, where the library would
# normalise it (0x1p-1074). Compiled twice as the library compiles it, for
# streams and for strings; the two objects define exactly the names of the
# library's vfprintf.o and svfprintf.o, which never join the link then.
set(PRINTF_WORK ${STD_WORK}/newlib-printf)
set(PRINTF_PATCH ${CMAKE_SOURCE_DIR}/outside/stdc/newlib/vfprintf-subnormal.patch)
set(PRINTF_SOURCE ${PRINTF_WORK}/newlib-salsa/newlib/libc/stdio/vfprintf.c)
add_custom_command(OUTPUT ${PRINTF_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${PRINTF_WORK}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PRINTF_WORK}
  COMMAND tar -xJf ${NEWLIB_TARBALL} -C ${PRINTF_WORK} newlib-salsa/newlib/libc/stdio newlib-salsa/newlib/libc/stdlib
          newlib-salsa/newlib/libc/locale
  COMMAND patch -s -p1 -d ${PRINTF_WORK}/newlib-salsa -i ${PRINTF_PATCH}
  DEPENDS ${NEWLIB_TARBALL} ${PRINTF_PATCH}
  COMMENT "the C library's printf source"
  VERBATIM)
# The changed source, in the kit's src/ where its debugging information names it.
set(PRINTF_KIT_SOURCE ${KIT_DIR}/src/newlib-3.3.0/newlib/libc/stdio/vfprintf.c)
add_custom_command(OUTPUT ${PRINTF_KIT_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PRINTF_SOURCE} ${PRINTF_KIT_SOURCE}
  DEPENDS ${PRINTF_SOURCE} VERBATIM)
foreach(pair "newlib_vfprintf;" "newlib_svfprintf;-DSTRING_ONLY")
  list(GET pair 0 name)
  list(GET pair 1 define)
  set(out ${STD_WORK}/members/${name}.o)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${STD_WORK}/members
    COMMAND ${LLVM_BIN}/clang --target=x86_64-unknown-elf -nostdinc -isystem ${STD_DIR}/include/compiler
            -isystem ${STD_DIR}/include/newlib -O2 -g -ffunction-sections -fdata-sections -fno-stack-protector
            -DMALLOC_PROVIDED -w ${define} ${KIT_SOURCE_MAP}
            -fdebug-prefix-map=${PRINTF_WORK}/newlib-salsa=${KIT_SOURCE_PREFIX}/newlib-3.3.0
            -c ${PRINTF_SOURCE} -o ${out}
    DEPENDS ${PRINTF_SOURCE} ${STD_HEADERS_STAMP} VERBATIM)
  list(APPEND STD_MEMBERS ${out})
endforeach()

set(STD_ARCHIVE ${STD_DIR}/lib/libnorvane.a)
add_custom_command(OUTPUT ${STD_ARCHIVE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${STD_DIR}/lib
  COMMAND ${CMAKE_COMMAND} -E rm -f ${STD_ARCHIVE}
  COMMAND ${RT_AR} rcs ${STD_ARCHIVE} ${STD_MEMBERS}
  COMMAND ${CMAKE_COMMAND} -E copy ${NEWLIB_LIB}/libc.a ${NEWLIB_LIB}/libm.a ${LIBCXX_LIBS} ${CLANG_BUILTINS}
          ${STD_DIR}/lib
  DEPENDS ${STD_MEMBERS} ${NEWLIB_LIB}/libc.a ${NEWLIB_LIB}/libm.a ${LIBCXX_LIBS} ${CLANG_BUILTINS}
  COMMENT "standard environment libraries"
  VERBATIM)
set(STD_FILES ${STD_HEADERS_STAMP} ${STD_ARCHIVE} ${STD_TOOLS} ${MUSL_KIT_SOURCES} ${PRINTF_KIT_SOURCE})
add_custom_target(stdc ALL DEPENDS ${STD_FILES})
add_dependencies(stdc kit)
