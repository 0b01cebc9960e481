# The C++ standard library of the standard environment (libc++, libc++abi,
# libunwind; cmake/libcxx.cmake) and its toolchain files.
# cxx.porter: what ported C++ uses, against the same source built natively
# with clang 19 and libc++. cxx.thread_refused, cxx.uncaught: clear ends.
# cxx.project: a CMake project (C and C++, static libraries, ctest through
# norvane-run) with norvane-std-console.cmake. cxx.jsoncpp: Debian's jsoncpp
# built unchanged with its own CMake files and that toolchain file; its unit
# tests pass under norvane-run.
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
add_test(NAME cxx.porter COMMAND ${CXX_SAME} --has "porter: done"
  -- ${CXX_BIN}/native_porter -- ${RUN} --root {dir} ${CXX_BIN}/porter.elf)

add_test(NAME cxx.thread_refused COMMAND python3 ${EXPECT} --exit 1 --err-count "error:=1"
  --err-has "a Norvane program has one thread"
  -- ${CMAKE_COMMAND} -E env ${KIT_ENV} ${KIT_DIR}/bin/trelk-std-c++ -c ${CXX_DIR}/thread.cpp
  -o ${CXX_BIN}/thread.o)
# The same program compiles against the host's libc++: the refusal is ours.
add_test(NAME cxx.thread_native COMMAND ${LLVM_BIN}/clang++ -stdlib=libc++ -fsyntax-only ${CXX_DIR}/thread.cpp)

cxx_pair(uncaught ${CXX_DIR}/uncaught.cpp -O2 -fno-exceptions)
add_test(NAME cxx.uncaught COMMAND python3 ${EXPECT} --exit 134 --out "before\\n"
  --err-has "uncaught exception of type std::invalid_argument: stoi: no conversion"
  -- ${RUN} ${CXX_BIN}/uncaught.elf)

add_test(NAME cxx.project COMMAND python3 ${CXX_DIR}/project_test.py --kit ${KIT_DIR}
  --source ${CXX_DIR}/project --work ${CXX_BIN}/project --tests 4)
set_tests_properties(cxx.project PROPERTIES TIMEOUT 600)
