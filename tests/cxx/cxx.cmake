# The C++ standard library of the standard environment (libc++, libc++abi,
# libunwind; cmake/libcxx.cmake) and its toolchain files.
# cxx.porter: what ported C++ uses, against the same source built natively
# with clang 19 and libc++. cxx.thread_refused, cxx.uncaught: clear ends.
# cxx.project: a CMake project (C and C++, static libraries, ctest through
# norvane-run) with norvane-std-console.cmake. cxx.jsoncpp_*: Debian's
# jsoncpp built unchanged with its own CMake files and that toolchain file;
# its tests pass under norvane-run.
if(NOT STDC_ENABLED)
  return()
endif()
set(CXX_DIR ${CMAKE_CURRENT_LIST_DIR})
set(CXX_BIN ${CMAKE_CURRENT_BINARY_DIR}/cxx)
set(CXX_SAME python3 ${CMAKE_CURRENT_LIST_DIR}/../stdc/same_as_native.py)

# cxx_pair(<name> <source> <flag>...): <name>.elf built with trelk-std-c++ and
# native_<name> with clang++ and libc++, from the same source and flags.
function(cxx_pair name src)
  add_custom_command(OUTPUT ${CXX_BIN}/${name}.elf ${CXX_BIN}/native_${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CXX_BIN}
    COMMAND ${CMAKE_COMMAND} -E env ${KIT_ENV} ${KIT_DIR}/bin/trelk-std-c++ ${ARGN} ${src}
            -o ${CXX_BIN}/${name}.elf
    COMMAND ${LLVM_BIN}/clang++ -stdlib=libc++ ${ARGN} ${src} -o ${CXX_BIN}/native_${name}
    DEPENDS ${src} stdc ${STD_FILES}
    COMMENT "standard C++ image ${name} and its native twin"
    VERBATIM)
  add_custom_target(cxx_${name} ALL DEPENDS ${CXX_BIN}/${name}.elf)
endfunction()

cxx_pair(porter ${CXX_DIR}/porter.cpp -std=c++20 -O2 -fexceptions -Wall)
# random_device reads /dev/urandom of the program's root: the scratch root
# is given one, random bytes of the host's.
add_test(NAME cxx.porter COMMAND ${CXX_SAME} --has "porter: done"
  -- ${CXX_BIN}/native_porter
  -- sh -c "mkdir -p {dir}/dev && head -c 4096 /dev/urandom > {dir}/dev/urandom && exec \"$0\" --root {dir} \"$1\""
  ${RUN} ${CXX_BIN}/porter.elf)

add_test(NAME cxx.thread_refused COMMAND python3 ${EXPECT} --exit 1 --err-count "error:=1"
  --err-has "a Norvane program has one thread"
  -- ${CMAKE_COMMAND} -E env ${KIT_ENV} ${KIT_DIR}/bin/trelk-std-c++ -c ${CXX_DIR}/thread.cpp
  -o ${CXX_BIN}/thread.o)
# The same program compiles against the host's libc++: the refusal is ours.
add_test(NAME cxx.thread_native COMMAND ${LLVM_BIN}/clang++ -stdlib=libc++ -fsyntax-only ${CXX_DIR}/thread.cpp)

cxx_pair(uncaught ${CXX_DIR}/uncaught.cpp -O2 -fno-exceptions)
add_test(NAME cxx.uncaught COMMAND python3 ${EXPECT} --exit 134 --out "before\\n"
  --err-has "uncaught exception of type St16invalid_argument: stoi: no conversion"
  -- ${RUN} ${CXX_BIN}/uncaught.elf)

add_test(NAME cxx.project COMMAND python3 ${CXX_DIR}/project_test.py --kit ${KIT_DIR}
  --source ${CXX_DIR}/project --work ${CXX_BIN}/project --tests 4)
set_tests_properties(cxx.project PROPERTIES TIMEOUT 1500)

# Debian's jsoncpp (libjsoncpp 1.9.5, source package), unchanged: its own
# CMake files with norvane-std-console.cmake; its unit tests (jsoncpp_test:
# reader, writer, values, exceptions) run by its own ctest through
# norvane-run, and its reader/writer tests (its runjsontests.py over its
# test/data and jsonchecker files) with the test runner under norvane-run.
set(JSONCPP_ARCHIVE ${NORVANE_CACHE}/src/libjsoncpp_1.9.5.orig.tar.gz)
set(JSONCPP_SHA256 f409856e5920c18d0c2fb85276e24ee607d2a09b5e7d5f0a371368903c275da2)
if(NOT EXISTS ${JSONCPP_ARCHIVE})
  file(MAKE_DIRECTORY ${NORVANE_CACHE}/src)
  execute_process(COMMAND apt-get source --download-only libjsoncpp=1.9.5-4
    WORKING_DIRECTORY ${NORVANE_CACHE}/src RESULT_VARIABLE fetched OUTPUT_QUIET ERROR_QUIET)
endif()
if(NOT EXISTS ${JSONCPP_ARCHIVE})
  message(WARNING "libjsoncpp's source could not be fetched (scripts/setup.sh adds Debian's source "
                  "archive): cxx.jsoncpp is left out")
  return()
endif()
set(JSONCPP_BIN ${CXX_BIN}/jsoncpp/src/cxx_jsoncpp-build)
ExternalProject_Add(cxx_jsoncpp
  URL ${JSONCPP_ARCHIVE}
  URL_HASH SHA256=${JSONCPP_SHA256}
  DOWNLOAD_EXTRACT_TIMESTAMP TRUE
  PREFIX ${CXX_BIN}/jsoncpp
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${KIT_DIR}/cmake/norvane-std-console.cmake -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON -DBUILD_OBJECT_LIBS=OFF
    -DJSONCPP_WITH_POST_BUILD_UNITTEST=OFF -DJSONCPP_WITH_PKGCONFIG_SUPPORT=OFF -DJSONCPP_WITH_CMAKE_PACKAGE=OFF
  # Its own build does not know the kit's libraries: the two programs are
  # removed first, so that a build after the libraries changed links them anew.
  BUILD_COMMAND ${CMAKE_COMMAND} -E rm -f <BINARY_DIR>/bin/jsoncpp_test.elf <BINARY_DIR>/bin/jsontestrunner_exe.elf
    COMMAND ${CMAKE_COMMAND} --build . --target jsoncpp_test jsontestrunner_exe
  INSTALL_COMMAND ""
  LOG_CONFIGURE ON LOG_BUILD ON LOG_OUTPUT_ON_FAILURE ON)
add_dependencies(cxx_jsoncpp stdc)
# The build step runs again when the standard environment's files change.
ExternalProject_Add_StepDependencies(cxx_jsoncpp build ${STD_FILES})
set(JSONCPP_SRC ${CXX_BIN}/jsoncpp/src/cxx_jsoncpp)
add_test(NAME cxx.jsoncpp_unit COMMAND python3 ${EXPECT} --out-has "100% tests passed"
  -- ctest --test-dir ${JSONCPP_BIN} -R jsoncpp_test --output-on-failure)
foreach(name readerwriter checker)
  set(option "")
  if(name STREQUAL "checker")
    set(option --with-json-checker)
  endif()
  add_test(NAME cxx.jsoncpp_${name} COMMAND python3 ${EXPECT} --timeout 800 --out-has "All 63 tests passed"
    -- python3 -B ${JSONCPP_SRC}/test/runjsontests.py ${option} ${CXX_DIR}/norvane_exec.py ${JSONCPP_SRC}/test/data)
  set_tests_properties(cxx.jsoncpp_${name} PROPERTIES TIMEOUT 900 RESOURCE_LOCK jsoncpp_data
    ENVIRONMENT "NORVANE_RUN=$<TARGET_FILE:norvane-run>;NORVANE_IMAGE=${JSONCPP_BIN}/bin/jsontestrunner_exe.elf")
endforeach()
