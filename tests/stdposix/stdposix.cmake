# The POSIX surface of the standard environment (trelk-std-cc): the system
# layer (outside/stdc), its headers (outside/stdc/include) and the pieces of
# musl built in (cmake/musl-parts.cmake).
# stdposix.links: every function of functions.txt is declared by its header
# and links; every header compiles alone and in any order with the others.
# stdposix.behaviour: what the calls answer, a table of rows in a scratch root.
# stdposix.exact: numbers and memory as glibc gives them. stdposix.mathpick:
# log, log2 and pow's two builds.
# stdposix.devtmp: the program's /dev and /tmp. lua.*: Lua against Debian's
# own interpreter (lua/lua.cmake).
if(NOT STDC_ENABLED)
  return()
endif()
set(STDPOSIX_DIR ${CMAKE_CURRENT_LIST_DIR})

add_test(NAME stdposix.links COMMAND ${CMAKE_COMMAND} -E env ${KIT_ENV} python3 ${STDPOSIX_DIR}/links.py
  ${STDPOSIX_DIR}/functions.txt ${KIT_DIR}/bin/trelk-std-cc ${CMAKE_CURRENT_BINARY_DIR}/links)
set_tests_properties(stdposix.links PROPERTIES PASS_REGULAR_EXPRESSION "functions link")

std_image(stdposix_behaviour c SOURCES ${STDPOSIX_DIR}/behaviour.c FLAGS -O2 -Wall)
add_test(NAME stdposix.behaviour COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/posix/scratch.py
  -- ${RUN} --root {root} ${stdposix_behaviour_IMAGE})

# Numbers and memory against the same source built natively with glibc:
# formatting (%a of subnormals, long %f), strtod's rounding and errors, exp,
# log and pow, the fast memory and string functions, reused large blocks.
std_pair(stdposix_exact c SOURCES ${STDPOSIX_DIR}/exact.c FLAGS -Wall)
add_test(NAME stdposix.exact COMMAND ${SAME} --has "large blocks"
  -- $<TARGET_FILE:native_stdposix_exact> -- ${RUN} --root {dir} ${stdposix_exact_IMAGE})

# log, log2 and pow: the build the processor runs is chosen, and the two
# builds agree within 1 ulp over sweeps of their ranges.
std_image(stdposix_mathpick c SOURCES ${STDPOSIX_DIR}/mathpick.c FLAGS -O2 -Wall)
add_test(NAME stdposix.mathpick COMMAND python3 ${EXPECT} --out-has "\nok\n" -- ${RUN} ${stdposix_mathpick_IMAGE})

# /dev and the run's /tmp, confined and not: nothing written into the root,
# nothing left when the run ends.
std_image(stdposix_devtmp c SOURCES ${STDPOSIX_DIR}/devtmp.c FLAGS -Wall)
add_test(NAME stdposix.devtmp COMMAND python3 ${STDPOSIX_DIR}/devtmp.py ${STDPOSIX_DIR}/devtmp.txt ${RUN}
  ${stdposix_devtmp_IMAGE})

include(${CMAKE_CURRENT_LIST_DIR}/lua/lua.cmake)
