# The standard C and C++ environment (build/kit/stdc, trelk-std-cc and
# trelk-std-c++). stdc.corpus.*: the porting corpus in ../shared/corpus,
# unchanged, built for Norvane and natively (host compiler, same sources):
# its own tests and examples give the same output and status under
# norvane-run. stdc.env, stdc.cxx17: the C library and C++17 headers, also
# against native builds. stdc.names: which functions a standard program gets.
# stdc.tls: thread-local variables work here and are refused in images of the
# runtime's drivers. stdc.abort: the end with a message; stdc.abort_lines: its report.
# stdc.windows_*: trelk-std-cc.exe and trelk-std-c++.exe under Wine. (C++ exceptions:
# tests/cxx.) stdc.cache_stage: the staging folders of the outside-build cache.
set(STDC_DIR ${CMAKE_CURRENT_LIST_DIR})

# Programs of the runtime's own drivers: dynamic_cast and std::nothrow link
# and work; a thread-local variable makes norvane-run refuse the image; -Wall
# checks the arguments of the printf-style functions.
guest_test(stdc.runtime_dynamic_cast cxx_dyncast.cpp FLAGS -Werror CHECK --out "ok\\n")
guest_test(stdc.tls_refused tls_runtime.c CHECK --exit 1 --err-has "thread-local variables")
add_test(NAME stdc.format_checked COMMAND python3 ${EXPECT} --exit 1 "--err-count=-Wformat]=2"
  --cwd ${KIT_DIR} -- ${CMAKE_COMMAND} -E env ${KIT_ENV} ${KIT_DIR}/bin/trelk-c-tui -Werror
  ${STDC_DIR}/format_mismatch.c -o ${CMAKE_CURRENT_BINARY_DIR}/format_mismatch.elf)
set_tests_properties(stdc.format_checked PROPERTIES RESOURCE_LOCK kit_driver_folder)

# The outside-build cache (cmake/cache.cmake): a CMake re-run in the middle of
# a cached build names the staging folder the build installs into; two build
# folders finishing the same inputs together leave one whole finished folder.
add_test(NAME stdc.cache_stage COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR}
  -DWORK=${CMAKE_CURRENT_BINARY_DIR}/cache-stage -P ${STDC_DIR}/cache/stage.cmake)
set_tests_properties(stdc.cache_stage PROPERTIES PASS_REGULAR_EXPRESSION "cache staging: ok" FAIL_REGULAR_EXPRESSION "FAIL")

if(NOT STDC_ENABLED)
  return()
endif()
set(CORPUS ${CMAKE_SOURCE_DIR}/../shared/corpus)
if(NOT EXISTS ${CORPUS})
  set(CORPUS /work/shared/corpus)
endif()
set(CORPUS ${CORPUS} CACHE PATH "The porting corpus of outside C libraries (never edited)")
set(SAME python3 ${STDC_DIR}/same_as_native.py)
set(STD_BIN ${CMAKE_CURRENT_BINARY_DIR}/stdc)

# std_image(<name> <c|c++> SOURCES <file>... [FLAGS <option>...]): an image
# built with trelk-std-cc or trelk-std-c++ as a user would; sets <name>_IMAGE.
function(std_image name lang)
  cmake_parse_arguments(S "" "" "SOURCES;FLAGS" ${ARGN})
  set(img ${STD_BIN}/${name}.elf)
  set(tool trelk-std-c++)
  if(lang STREQUAL "c")
    set(tool trelk-std-cc)
  endif()
  add_custom_command(OUTPUT ${img}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${STD_BIN}
    COMMAND ${CMAKE_COMMAND} -E env ${KIT_ENV} ${KIT_DIR}/bin/${tool} ${S_FLAGS} ${S_SOURCES} -o ${img}
    DEPENDS ${S_SOURCES} stdc ${STD_FILES}
    COMMENT "standard image ${name}"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${img})
  set(${name}_IMAGE ${img} PARENT_SCOPE)
endfunction()

# std_pair(<name> <c|c++> SOURCES ... [FLAGS ...]): the image and a native
# program native_<name> from the same sources and options.
function(std_pair name lang)
  cmake_parse_arguments(S "" "" "SOURCES;FLAGS" ${ARGN})
  std_image(${name} ${lang} SOURCES ${S_SOURCES} FLAGS -O2 ${S_FLAGS})
  set(${name}_IMAGE ${${name}_IMAGE} PARENT_SCOPE)
  add_executable(native_${name} ${S_SOURCES})
  target_compile_options(native_${name} PRIVATE -O2 -w ${S_FLAGS})
  target_link_libraries(native_${name} PRIVATE m)
  set_target_properties(native_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${STD_BIN})
endfunction()


# The C library and the C++ headers against native builds of the same sources.
std_pair(stdc_env c SOURCES ${STDC_DIR}/env.c FLAGS -Wall)
add_test(NAME stdc.env COMMAND ${SAME} --has "exit handler ran"
  -- $<TARGET_FILE:native_stdc_env> -- ${RUN} --root {dir} ${stdc_env_IMAGE})
std_pair(stdc_input c SOURCES ${STDC_DIR}/input.c)
add_test(NAME stdc.input COMMAND ${SAME} --stdin ${STDC_DIR}/env.c --has " lines, "
  -- $<TARGET_FILE:native_stdc_input> -- ${RUN} --root {dir} ${stdc_input_IMAGE})
std_pair(stdc_cxx17 c++ SOURCES ${STDC_DIR}/cxx17.cpp FLAGS -std=c++17 -Wall)
add_test(NAME stdc.cxx17 COMMAND ${SAME} --has "squares 2, named 1"
  -- $<TARGET_FILE:native_stdc_cxx17> -- ${RUN} --root {dir} ${stdc_cxx17_IMAGE})

std_image(stdc_names c SOURCES ${STDC_DIR}/names.c)
add_test(NAME stdc.names COMMAND python3 ${EXPECT}
  --out "standard: 1.50|x -2\\nruntime: 101|xyz\\nback to the stream\\n" -- ${RUN} ${stdc_names_IMAGE})
std_pair(stdc_tls c SOURCES ${STDC_DIR}/tls.c)
add_test(NAME stdc.tls COMMAND ${SAME} --has "ok 1235 changed 0"
  -- $<TARGET_FILE:native_stdc_tls> -- ${RUN} --root {dir} ${stdc_tls_IMAGE})
# Aligned allocation keeps every alignment up to 16 for small sizes.
std_image(stdc_aligned c SOURCES ${STDC_DIR}/aligned.c FLAGS -Wall)
add_test(NAME stdc.aligned COMMAND python3 ${EXPECT} --out "ok\\n" -- ${RUN} ${stdc_aligned_IMAGE})
std_image(stdc_abort c SOURCES ${STDC_DIR}/abort.c)
add_test(NAME stdc.abort COMMAND python3 ${EXPECT} --exit 134 --out "before\\n" --err-has "two == 3"
  -- ${RUN} ${stdc_abort_IMAGE})
# abort() and a failed assertion reported with the line that called them and
# its caller (built with -g), or the function and offset (without).
std_image(stdc_abort_lines_g c SOURCES ${STDC_DIR}/abort_lines.c FLAGS -g)
std_image(stdc_abort_lines c SOURCES ${STDC_DIR}/abort_lines.c)
set(ABORT_REPORT python3 ${CMAKE_SOURCE_DIR}/tests/debug/crash_report.py --source ${STDC_DIR}/abort_lines.c --exit 134)
add_test(NAME stdc.abort_lines COMMAND ${ABORT_REPORT}
  --has "assertion \"v == 0\" failed" --has "aborted (SIGABRT) in check at ${STDC_DIR}/abort_lines.c:@assert (pc 0x"
  --has "\nnorvane-run:   called from main at ${STDC_DIR}/abort_lines.c:@main\n" -- ${RUN} ${stdc_abort_lines_g_IMAGE})
add_test(NAME stdc.abort_lines_abort COMMAND ${ABORT_REPORT}
  --has "aborted (SIGABRT) in check at ${STDC_DIR}/abort_lines.c:@abort (pc 0x" -- ${RUN} ${stdc_abort_lines_g_IMAGE} x)
add_test(NAME stdc.abort_no_lines COMMAND ${ABORT_REPORT}
  --has "aborted (SIGABRT) in check+0x" --has "called from main+0x" -- ${RUN} ${stdc_abort_lines_IMAGE} x)

# The commands' Windows form under Wine (tests/stdc/std_windows.py): the same
# compiles and link as trelk-std with the stand-in tools, and programs built
# with the Linux clang and lld behind the stand-ins' bridge.
if(TARGET trelk-windows)
  foreach(section same build)
    add_test(NAME stdc.windows_${section} COMMAND python3 ${STDC_DIR}/std_windows.py --kit ${KIT_DIR}
      --llvm-bin ${LLVM_BIN} --wine-prefix ${WINE_PREFIX} --standin $<TARGET_FILE:trelk-standin>
      --standin-windows ${STANDIN_EXE} --run ${RUN} ${section})
    set_tests_properties(stdc.windows_${section} PROPERTIES FIXTURES_REQUIRED wine_prefix TIMEOUT 600)
  endforeach()
endif()

if(NOT EXISTS ${CORPUS}/README.md)
  message(WARNING "porting corpus not found at ${CORPUS}: its tests are left out (set CORPUS)")
  return()
endif()

# The porting corpus: built unchanged from its folder, run against native builds.
# crypto-algorithms: one test program per algorithm.
set(CRYPTO ${CORPUS}/crypto-algorithms)
foreach(algo aes arcfour base64 blowfish des md2 md5 rot-13 sha1 sha256)
  string(REPLACE "-" "" id ${algo})
  std_pair(corpus_${id} c SOURCES ${CRYPTO}/${algo}.c ${CRYPTO}/${algo}_test.c)
  add_test(NAME stdc.corpus.crypto_${id} COMMAND ${SAME} --lacks FAILED
    -- $<TARGET_FILE:native_corpus_${id}> -- ${RUN} --root {dir} ${corpus_${id}_IMAGE})
endforeach()

# jsmn: its test suite and both examples (jsondump reads standard input).
set(JSMN ${CORPUS}/jsmn)
std_pair(corpus_jsmn_tests c SOURCES ${JSMN}/test/tests.c)
std_pair(corpus_jsmn_simple c SOURCES ${JSMN}/example/simple.c)
std_pair(corpus_jsmn_jsondump c SOURCES ${JSMN}/example/jsondump.c)
add_test(NAME stdc.corpus.jsmn_tests COMMAND ${SAME} --has "FAILED: 0"
  -- $<TARGET_FILE:native_corpus_jsmn_tests> -- ${RUN} --root {dir} ${corpus_jsmn_tests_IMAGE})
add_test(NAME stdc.corpus.jsmn_simple COMMAND ${SAME} --has "- UID: 1000"
  -- $<TARGET_FILE:native_corpus_jsmn_simple> -- ${RUN} --root {dir} ${corpus_jsmn_simple_IMAGE})
add_test(NAME stdc.corpus.jsmn_jsondump COMMAND ${SAME} --stdin ${STDC_DIR}/sample.json
  --has "Norvane" -- $<TARGET_FILE:native_corpus_jsmn_jsondump> -- ${RUN} --root {dir} ${corpus_jsmn_jsondump_IMAGE})

# tiny-regex-c: its four test programs (test_print ends with status -2).
set(RE ${CORPUS}/tiny-regex-c)
foreach(t test1 test2 test_compile test_print)
  std_pair(corpus_re_${t} c SOURCES ${RE}/re.c ${RE}/tests/${t}.c FLAGS -I${RE})
endforeach()
add_test(NAME stdc.corpus.regex_test1 COMMAND ${SAME} --has "tests succeeded"
  -- $<TARGET_FILE:native_corpus_re_test1> -- ${RUN} --root {dir} ${corpus_re_test1_IMAGE})
add_test(NAME stdc.corpus.regex_test2 COMMAND ${SAME} --has "matching on"
  -- $<TARGET_FILE:native_corpus_re_test2> -- ${RUN} --root {dir} ${corpus_re_test2_IMAGE})
add_test(NAME stdc.corpus.regex_test_compile COMMAND ${SAME}
  -- $<TARGET_FILE:native_corpus_re_test_compile> -- ${RUN} --root {dir} ${corpus_re_test_compile_IMAGE})
add_test(NAME stdc.corpus.regex_test_print COMMAND ${SAME} --exit 254 --has "type:"
  -- $<TARGET_FILE:native_corpus_re_test_print> "a[bc]+\\d*$"
  -- ${RUN} --root {dir} ${corpus_re_test_print_IMAGE} "a[bc]+\\d*$")

# lodepng: lodepng.cpp compiled as C (a copy named .c in the build folder);
# the encoder's picture must match the native one byte for byte, and the
# decoder must read it back.
set(PNG ${CORPUS}/lodepng)
configure_file(${PNG}/lodepng.cpp ${STD_BIN}/lodepng.c COPYONLY)
foreach(t encode decode)
  std_pair(corpus_png_${t} c SOURCES ${STD_BIN}/lodepng.c ${PNG}/examples/example_${t}.c FLAGS -I${PNG})
endforeach()
add_test(NAME stdc.corpus.lodepng_encode COMMAND ${SAME} --file out.png
  -- $<TARGET_FILE:native_corpus_png_encode> {dir}/out.png -- ${RUN} --root {dir} ${corpus_png_encode_IMAGE} out.png)
add_test(NAME stdc.corpus.lodepng_decode COMMAND ${SAME}
  -- sh -c "$0 out.png && $1 out.png" $<TARGET_FILE:native_corpus_png_encode> $<TARGET_FILE:native_corpus_png_decode>
  -- sh -c "$0 --root . $1 out.png && $0 --root . $2 out.png" ${RUN} ${corpus_png_encode_IMAGE} ${corpus_png_decode_IMAGE})

