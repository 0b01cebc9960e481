# The C++ standard library of the standard environment: libc++, libc++abi and
# libunwind built for the Norvane target over the kit's newlib, from LLVM 19's
# sources as Debian ships them (the llvm-toolchain-19 source package), with
# CMake's runtimes build. Included by stdc.cmake once newlib is known.
#
# Settings: static libraries only, one thread (call_once works, <thread> is
# refused), the "C" locale with localization on, std::filesystem over the
# system layer, the monotonic clock, random_device over /dev/urandom, and
# exceptions (libc++abi throws and catches with LLVM's unwinder; each program
# chooses -fexceptions or -fno-exceptions). The finished libraries and headers
# are kept in the outside-build cache (cmake/cache.cmake) under a key of
# everything that goes into them, newlib's own folder included, so a change of
# newlib builds them again. The source archive is kept in NORVANE_CACHE/src.
#
# Installed into build/kit/stdc: include/c++/v1 (headers with the generated
# __config_site), lib/libc++.a, lib/libc++abi.a, lib/libunwind.a,
# lib/libatomic.a (the compiler's __atomic_* calls) and
# lib/libclang_rt.builtins-x86_64.a (clang 19's support routines).

set(LLVM_SRC_PACKAGE "llvm-toolchain-19=1:19.1.7-3~deb12u1")
set(LLVM_SRC_ARCHIVE ${NORVANE_CACHE}/src/llvm-toolchain-19_19.1.7.orig.tar.xz)
# The archive's SHA-256 as Debian's source index gives it.
set(LLVM_SRC_SHA256 ae498f3bc58ae2d9f64ef5f0c035c4240152bf015a5b7738b15c22e93bdc97ce)
set(LLVM_SRC_FOLDERS runtimes cmake llvm/cmake llvm/utils/llvm-lit libcxx libcxxabi libunwind
  compiler-rt/lib/builtins)
set(CLANG_BUILTINS ${LLVM_BIN}/../lib/clang/19/lib/linux/libclang_rt.builtins-x86_64.a)
if(NOT EXISTS ${CLANG_BUILTINS})
  message(FATAL_ERROR "${CLANG_BUILTINS} missing: scripts/setup.sh installs libclang-rt-19-dev")
endif()

# Headers the library is compiled against that the C library lacks or that
# stand in for its own (POSIX calls, directory streams, clocks): the system
# layer's, searched first, and the runtime's records and values they include
# (one definition for both environments).
file(GLOB_RECURSE STD_OVERLAY_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/outside/stdc/include/*.h)
foreach(shared dirent_record.h poll_record.h iovec_record.h mman_flags.h ioctl_requests.h)
  list(APPEND STD_OVERLAY_HEADERS ${CMAKE_SOURCE_DIR}/user/napi/include/nposix/${shared})
endforeach()
# The settings go into the cache key; the folders (which differ between work
# trees) do not: the headers' contents and newlib's folder do.
set(LIBCXX_PATCHES ${CMAKE_SOURCE_DIR}/outside/stdc/cxx/regex-classes.patch)
set(LIBCXX_DECLS ${CMAKE_SOURCE_DIR}/outside/stdc/cxx/build-decls.h)
set(LIBCXX_FLAGS -femulated-tls -D_GNU_SOURCE -D_POSIX_TIMERS=1 -D_POSIX_MONOTONIC_CLOCK=200112L
  -ffunction-sections -fdata-sections)
set(LIBCXX_INCLUDES -nostdinc -isystem ${CMAKE_SOURCE_DIR}/outside/stdc/include
  -isystem ${LLVM_BIN}/../lib/clang/19/include -isystem ${NEWLIB_INCLUDE}
  -idirafter ${CMAKE_SOURCE_DIR}/user/napi/include)
list(JOIN LIBCXX_FLAGS " " flags)
list(JOIN LIBCXX_INCLUDES " " includes)
set(LIBCXX_ASMFLAGS "${includes} ${flags}")
set(LIBCXX_CFLAGS "${LIBCXX_ASMFLAGS} -include ${LIBCXX_DECLS}")
set(LIBCXX_OPTIONS
  -DLLVM_ENABLE_RUNTIMES=libcxx|libcxxabi|libunwind
  -DCMAKE_BUILD_TYPE=Release "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG"
  -DCMAKE_ASM_FLAGS_RELEASE=-DNDEBUG
  -DCMAKE_SYSTEM_NAME=Generic -DCMAKE_TRY_COMPILE_TARGET_TYPE=STATIC_LIBRARY
  -DCMAKE_C_COMPILER_TARGET=x86_64-unknown-elf -DCMAKE_CXX_COMPILER_TARGET=x86_64-unknown-elf
  -DCMAKE_ASM_COMPILER_TARGET=x86_64-unknown-elf
  -DLIBCXX_ENABLE_SHARED=OFF -DLIBCXXABI_ENABLE_SHARED=OFF -DLIBUNWIND_ENABLE_SHARED=OFF
  -DLIBCXX_ENABLE_STATIC=ON -DLIBCXXABI_ENABLE_STATIC=ON -DLIBUNWIND_ENABLE_STATIC=ON
  -DLIBCXX_ENABLE_THREADS=OFF -DLIBCXXABI_ENABLE_THREADS=OFF -DLIBUNWIND_ENABLE_THREADS=OFF
  -DLIBCXX_ENABLE_MONOTONIC_CLOCK=ON -DLIBCXX_ENABLE_FILESYSTEM=ON -DLIBCXX_ENABLE_RANDOM_DEVICE=ON
  -DLIBCXX_ENABLE_LOCALIZATION=ON -DLIBCXX_ENABLE_WIDE_CHARACTERS=ON -DLIBCXX_ENABLE_UNICODE=ON
  -DLIBCXX_ENABLE_TIME_ZONE_DATABASE=OFF -DLIBCXX_INSTALL_MODULES=OFF
  -DLIBCXX_INCLUDE_TESTS=OFF -DLIBCXX_INCLUDE_BENCHMARKS=OFF -DLIBCXX_INCLUDE_DOCS=OFF
  -DLIBCXXABI_INCLUDE_TESTS=OFF -DLIBUNWIND_INCLUDE_TESTS=OFF -DLIBUNWIND_INCLUDE_DOCS=OFF
  -DLIBCXX_CXX_ABI=libcxxabi -DLIBCXX_ENABLE_STATIC_ABI_LIBRARY=OFF
  -DLIBCXXABI_USE_LLVM_UNWINDER=ON -DLIBCXXABI_ENABLE_STATIC_UNWINDER=ON
  -DLIBCXXABI_BAREMETAL=OFF -DLIBUNWIND_IS_BAREMETAL=ON
  -DLIBCXX_USE_COMPILER_RT=OFF -DLIBCXXABI_USE_COMPILER_RT=OFF -DLIBUNWIND_USE_COMPILER_RT=OFF
  -DLIBCXX_HARDENING_MODE=none -DLIBCXX_ENABLE_VENDOR_AVAILABILITY_ANNOTATIONS=OFF
  -DLIBCXX_ABI_VERSION=1
  # An uncaught exception's message names its type as the compiler does
  # (St16invalid_argument): the demangler would add 110 KB to every image
  # that can throw.
  -DLIBCXXABI_NON_DEMANGLING_TERMINATE=ON
  # The host's libraries are not the target's: the checks that would find
  # them (compiling without linking) are answered here, so that no archive
  # asks the linker for librt, libpthread or libgcc_s.
  -DLIBCXX_HAS_RT_LIB=OFF -DLIBCXX_HAS_PTHREAD_LIB=OFF -DLIBCXX_HAS_ATOMIC_LIB=OFF -DLIBCXX_HAS_GCC_S_LIB=OFF
  -DLIBCXXABI_HAS_PTHREAD_LIB=OFF -DLIBCXXABI_HAS_DL_LIB=OFF -DLIBCXXABI_HAS_GCC_S_LIB=OFF
  -DLIBCXXABI_HAS_GCC_LIB=OFF -DLIBCXXABI_HAS_CXA_THREAD_ATEXIT_IMPL=OFF
  -DLIBUNWIND_HAS_PTHREAD_LIB=OFF -DLIBUNWIND_HAS_DL_LIB=OFF -DLIBUNWIND_HAS_GCC_S_LIB=OFF
  -DLIBUNWIND_HAS_GCC_LIB=OFF)

execute_process(COMMAND ${LLVM_BIN}/clang --version OUTPUT_VARIABLE clang_version)
norvane_cache_prefix(LIBCXX_PREFIX llvm-runtimes FILES ${STD_OVERLAY_HEADERS} ${LIBCXX_PATCHES} ${LIBCXX_DECLS}
  VALUES "${LLVM_SRC_SHA256}" "${LLVM_SRC_FOLDERS}" "${NEWLIB_PREFIX}" "${LIBCXX_FLAGS}"
  "${LIBCXX_OPTIONS}" "${clang_version}")

if(LIBCXX_PREFIX_READY)
  add_custom_target(llvm_runtimes)
else()
  # The source archive, fetched once with Debian's source tools and checked.
  if(NOT EXISTS ${LLVM_SRC_ARCHIVE})
    message(STATUS "Fetching ${LLVM_SRC_PACKAGE}'s source into ${NORVANE_CACHE}/src")
    file(MAKE_DIRECTORY ${NORVANE_CACHE}/src)
    execute_process(COMMAND apt-get source --download-only ${LLVM_SRC_PACKAGE}
      WORKING_DIRECTORY ${NORVANE_CACHE}/src RESULT_VARIABLE fetched OUTPUT_QUIET)
    if(NOT fetched EQUAL 0 OR NOT EXISTS ${LLVM_SRC_ARCHIVE})
      message(FATAL_ERROR "could not fetch ${LLVM_SRC_PACKAGE}'s source: scripts/setup.sh adds "
                          "Debian's source archive (deb-src) to apt's sources")
    endif()
  endif()
  file(SHA256 ${LLVM_SRC_ARCHIVE} got)
  if(NOT got STREQUAL LLVM_SRC_SHA256)
    message(FATAL_ERROR "${LLVM_SRC_ARCHIVE}: SHA-256 ${got}, expected ${LLVM_SRC_SHA256}; "
                        "remove it to fetch it again")
  endif()

  set(members "")
  foreach(f ${LLVM_SRC_FOLDERS})
    list(APPEND members llvm-toolchain-19_19.1.7/${f})
  endforeach()
  set(atomic_o <BINARY_DIR>/atomic.o)
  norvane_cache_commit_command(commit ${LIBCXX_PREFIX_STAGE} ${LIBCXX_PREFIX})
  ExternalProject_Add(llvm_runtimes
    DOWNLOAD_COMMAND ${CMAKE_COMMAND} -E make_directory <SOURCE_DIR>
      COMMAND tar -xJf ${LLVM_SRC_ARCHIVE} -C <SOURCE_DIR> --strip-components=1 ${members}
    PATCH_COMMAND patch -p1 -s -d <SOURCE_DIR> -i ${LIBCXX_PATCHES}
    PREFIX ${STD_WORK}/llvm-runtimes
    SOURCE_SUBDIR runtimes
    INSTALL_DIR ${LIBCXX_PREFIX_STAGE}
    LIST_SEPARATOR |
    CMAKE_ARGS -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>
      -DCMAKE_C_COMPILER=${LLVM_BIN}/clang -DCMAKE_CXX_COMPILER=${LLVM_BIN}/clang++
      -DCMAKE_ASM_COMPILER=${LLVM_BIN}/clang -DCMAKE_AR=${LLVM_BIN}/llvm-ar
      -DCMAKE_RANLIB=${LLVM_BIN}/llvm-ranlib -DCMAKE_NM=${LLVM_BIN}/llvm-nm
      -DCMAKE_C_FLAGS=${LIBCXX_CFLAGS} -DCMAKE_CXX_FLAGS=${LIBCXX_CFLAGS} -DCMAKE_ASM_FLAGS=${LIBCXX_ASMFLAGS}
      ${LIBCXX_OPTIONS}
    BUILD_COMMAND ${CMAKE_COMMAND} --build . -j2 --target cxx_static cxxabi_static unwind_static
    # The compiler's calls for atomics wider than the processor's own
    # instructions, from the same sources (Debian's builtins leave them out).
    COMMAND ${LLVM_BIN}/clang --target=x86_64-unknown-elf ${LIBCXX_INCLUDES} ${LIBCXX_FLAGS} -O2 -fno-builtin -c
      <SOURCE_DIR>/compiler-rt/lib/builtins/atomic.c -o ${atomic_o}
    INSTALL_COMMAND ${CMAKE_COMMAND} --build . --target install-cxx install-cxxabi install-unwind
      COMMAND ${LLVM_BIN}/llvm-ar rcs <INSTALL_DIR>/lib/libatomic.a ${atomic_o}
      COMMAND ${commit}
    BUILD_BYPRODUCTS ${LIBCXX_PREFIX}/lib/libc++.a ${LIBCXX_PREFIX}/lib/libc++abi.a
      ${LIBCXX_PREFIX}/lib/libunwind.a ${LIBCXX_PREFIX}/lib/libatomic.a
    LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON)
  add_dependencies(llvm_runtimes newlib)
endif()
set(LIBCXX_HEADERS ${LIBCXX_PREFIX}/include/c++/v1)
set(LIBCXX_LIBS ${LIBCXX_PREFIX}/lib/libc++.a ${LIBCXX_PREFIX}/lib/libc++abi.a
  ${LIBCXX_PREFIX}/lib/libunwind.a ${LIBCXX_PREFIX}/lib/libatomic.a)
