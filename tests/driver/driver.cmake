# The driver's tests (tests/driver/driver_test.py): the kit's four drivers run
# with stand-in clang, clang++ and lld that record their commands; real builds
# with clang 19 and lld 19 run under norvane-run; Ctrl-C during a build; the
# kit headers compile under the driver's flags. The same tables run the
# Windows drivers under Wine.

add_executable(trelk-standin ${CMAKE_CURRENT_LIST_DIR}/standin.c)
add_library(trelk-nomalloc MODULE ${CMAKE_CURRENT_LIST_DIR}/nomalloc.c)
set(DRIVER_TEST python3 ${CMAKE_CURRENT_LIST_DIR}/driver_test.py --kit ${KIT_DIR} --llvm-bin ${LLVM_BIN})
set(DRIVER_SECTIONS commands discovery faults limits interrupt build)

foreach(section ${DRIVER_SECTIONS} headers)
  add_test(NAME driver.${section}
    COMMAND ${DRIVER_TEST} --standin $<TARGET_FILE:trelk-standin> --nomalloc $<TARGET_FILE:trelk-nomalloc> ${section})
endforeach()

if(TARGET trelk-windows)
  set(STANDIN_EXE ${CMAKE_CURRENT_BINARY_DIR}/windows/standin.exe)
  add_custom_command(OUTPUT ${STANDIN_EXE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/windows
    COMMAND ${MINGW_CXX} -x c -O2 -Wall -Wextra -municode -static ${CMAKE_CURRENT_LIST_DIR}/standin.c -o ${STANDIN_EXE}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/standin.c
    COMMENT "Windows stand-in tools"
    VERBATIM)
  add_custom_target(trelk-standin-windows ALL DEPENDS ${STANDIN_EXE})

  # One Wine prefix for the whole run, made once and kept in the build folder.
  set(WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
  add_test(NAME driver.wine.prefix COMMAND ${DRIVER_TEST} --wine-prefix ${WINE_PREFIX} wine-prefix)
  set_tests_properties(driver.wine.prefix PROPERTIES FIXTURES_SETUP wine_prefix)
  foreach(section ${DRIVER_SECTIONS})
    add_test(NAME driver.wine.${section}
      COMMAND ${DRIVER_TEST} --wine --wine-prefix ${WINE_PREFIX} --standin ${STANDIN_EXE} ${section})
    set_tests_properties(driver.wine.${section} PROPERTIES FIXTURES_REQUIRED wine_prefix)
  endforeach()
endif()

add_executable(trelk-host-test ${CMAKE_CURRENT_LIST_DIR}/host_test.cpp)
target_link_libraries(trelk-host-test PRIVATE trelk-host)
add_test(NAME driver.host COMMAND trelk-host-test)
