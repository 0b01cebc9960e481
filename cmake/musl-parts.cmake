# Pure library functions the C library lacks, built from Debian's musl source
# package (its orig tarball, fetched by scripts/setup.sh into
# NORVANE_SOURCES), unchanged: fnmatch, glob, regular expressions, basename
# and dirname, the UTF-16/32 conversions and the long double mathematics
# (x87 extended precision); strtod, strtof and strtold (correctly rounded,
# without the C library's allocated big numbers); and exp, exp2, log, log2
# and pow in place of the C library's older ones (correctly rounded in nearly
# all cases, and faster; their error paths are the C library's __math_*
# functions, which set errno). log, log2 and pow are built twice, for any
# x86-64 processor and with fused multiply-add (MUSL_FMA; clang does not
# define __FP_FAST_FMA, the sources' switch, so it is given, and for this
# target it calls fma() for __builtin_fma unless told that fma sets no errno;
# their names
# __<name>_baseline and __<name>_fma), and outside/stdc/mathpick.c defines
# the names and calls the build the processor runs. Compiled against the standard environment's
# headers with outside/stdc/musl/compat.h first; the objects join
# libnorvane.a (MUSL_MEMBERS). Included from stdc.cmake.

set(NORVANE_SOURCES ${NORVANE_CACHE}/src CACHE PATH "Debian source packages the build uses (scripts/setup.sh)")
set(MUSL_TARBALL ${NORVANE_SOURCES}/musl_1.2.3.orig.tar.gz)
set(MUSL_MEMBERS "")
if(NOT EXISTS ${MUSL_TARBALL})
  message(FATAL_ERROR "${MUSL_TARBALL} not found: scripts/setup.sh fetches Debian's musl source package")
endif()

set(MUSL_DIR ${STD_WORK}/musl-1.2.3)
set(MUSL_STAMP ${STD_WORK}/musl.stamp)
add_custom_command(OUTPUT ${MUSL_STAMP}
  COMMAND ${CMAKE_COMMAND} -E tar xzf ${MUSL_TARBALL}
  COMMAND ${CMAKE_COMMAND} -E touch ${MUSL_STAMP}
  WORKING_DIRECTORY ${STD_WORK}
  DEPENDS ${MUSL_TARBALL}
  COMMENT "musl sources"
  VERBATIM)

set(MUSL_SOURCES
  regex/fnmatch.c regex/glob.c regex/regcomp.c regex/regexec.c regex/regerror.c regex/tre-mem.c
  misc/basename.c misc/dirname.c
  multibyte/mbrtoc16.c multibyte/c16rtomb.c multibyte/mbrtoc32.c multibyte/c32rtomb.c)
# Long double functions: the x86-64 versions where musl has them, the
# generic ld80 ones otherwise, and their shared helpers.
set(MUSL_MATH_X86 acosl asinl atan2l atanl ceill exp2l expl expm1l fabsl floorl fmodl llrintl log10l log1pl
  log2l logl lrintl remainderl remquol rintl truncl __invtrigl)
set(MUSL_MATH acoshl asinhl atanhl cbrtl copysignl coshl cosl erfl exp10l fdiml fmal fmaxl fminl frexpl ilogbl
  ldexpl lgammal llroundl logbl lroundl modfl nearbyintl nextafterl nexttowardl powl roundl scalblnl scalbnl
  sincosl sinhl sinl tanhl tanl tgammal __cosl __sinl __tanl __rem_pio2l __rem_pio2_large __polevll)
foreach(f ${MUSL_MATH_X86})
  if(f MATCHES "^(fabsl|fmodl|llrintl|lrintl|remainderl|remquol|rintl)$")
    list(APPEND MUSL_SOURCES math/x86_64/${f}.c)
  else()
    list(APPEND MUSL_SOURCES math/x86_64/${f}.s)
  endif()
endforeach()
foreach(f ${MUSL_MATH} exp exp_data exp2 log log_data log2 log2_data pow pow_data)
  list(APPEND MUSL_SOURCES math/${f}.c)
endforeach()

set(MUSL_FLAGS ${STD_CFLAGS} -std=c99 -D_GNU_SOURCE -w -fno-builtin -ffp-contract=off -frounding-math
  -include ${CMAKE_SOURCE_DIR}/outside/stdc/musl/compat.h
  -iquote ${CMAKE_SOURCE_DIR}/outside/stdc/musl -I ${CMAKE_SOURCE_DIR}/outside/stdc/musl -iquote ${MUSL_DIR}/src/internal
  -iquote ${MUSL_DIR}/arch/x86_64 -iquote ${MUSL_DIR}/arch/generic
  -fdebug-prefix-map=${MUSL_DIR}=/norvane-kit/src/musl-1.2.3)
set(MUSL_FMA log log2 pow)
# The number scanner behind strtod (outside/stdc/strtod.c wraps it and gives
# it the C library's other names): it reads its text through musl's own
# stream record.
set(MUSL_SCAN_SOURCES stdlib/strtod.c internal/floatscan.c internal/shgetc.c)
list(APPEND MUSL_SOURCES ${MUSL_SCAN_SOURCES})
# The sources compiled, in the kit's src/ where their debugging information
# names them (KIT_SOURCE_MAP in cmake/runtime.cmake; this map comes last and wins).
set(MUSL_KIT_SOURCES "")
foreach(src ${MUSL_SOURCES})
  set(copy ${KIT_DIR}/src/musl-1.2.3/src/${src})
  add_custom_command(OUTPUT ${copy}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MUSL_DIR}/src/${src} ${copy}
    DEPENDS ${MUSL_STAMP} VERBATIM)
  list(APPEND MUSL_KIT_SOURCES ${copy})
endforeach()
# musl_object(<object> <source> [RENAME <name>=<new name>] <option>...): one
# object of a musl source, one of its names changed afterwards (the library's
# headers make some names macros, so the compiler cannot be told).
function(musl_object obj src)
  cmake_parse_arguments(M "" "RENAME" "" ${ARGN})
  set(rename "")
  if(M_RENAME)
    set(rename COMMAND ${LLVM_BIN}/llvm-objcopy --redefine-sym=${M_RENAME} ${obj})
  endif()
  add_custom_command(OUTPUT ${obj}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${STD_WORK}/musl-objects
    COMMAND ${LLVM_BIN}/clang ${MUSL_FLAGS} ${M_UNPARSED_ARGUMENTS} -c ${MUSL_DIR}/src/${src} -o ${obj}
    ${rename}
    DEPENDS ${MUSL_STAMP} ${STD_HEADERS_STAMP} ${CMAKE_SOURCE_DIR}/outside/stdc/musl/compat.h
      ${CMAKE_SOURCE_DIR}/outside/stdc/musl/locale_impl.h ${CMAKE_SOURCE_DIR}/outside/stdc/musl/features.h
      ${CMAKE_SOURCE_DIR}/outside/stdc/musl/stdio_file.h
    VERBATIM)
endfunction()
foreach(src ${MUSL_SOURCES})
  string(REPLACE "/" "_" name ${src})
  set(out ${STD_WORK}/musl-objects/${name}.o)
  set(extra "")
  if(src IN_LIST MUSL_SCAN_SOURCES)
    set(extra -include ${CMAKE_SOURCE_DIR}/outside/stdc/musl/stdio_file.h)
  endif()
  if(src STREQUAL "stdlib/strtod.c")  # wrapped by outside/stdc/strtod.c
    list(APPEND extra -Dstrtod=__musl_strtod -Dstrtof=__musl_strtof -Dstrtold=__musl_strtold)
  endif()
  get_filename_component(fn ${src} NAME_WE)
  if(src MATCHES "^math/" AND fn IN_LIST MUSL_FMA)
    set(fma_out ${STD_WORK}/musl-objects/${name}.fma.o)
    musl_object(${out} ${src} RENAME ${fn}=__${fn}_baseline ${extra})
    musl_object(${fma_out} ${src} RENAME ${fn}=__${fn}_fma ${extra} -mfma -D__FP_FAST_FMA=1
      -fno-math-errno)
    list(APPEND MUSL_MEMBERS ${out} ${fma_out})
  else()
    musl_object(${out} ${src} ${extra})
    list(APPEND MUSL_MEMBERS ${out})
  endif()
endforeach()
