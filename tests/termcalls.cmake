# The native text-mode interface and its services in norvane-run.
# termcalls.marshal, termcalls.printf: the calls each function makes (raw
# trace). termcalls.helpers: number and colour helpers. The rest: real
# behaviour of the console, serial, native file and process services.
set(RUN $<TARGET_FILE:norvane-run>)
set(TERM_CHECK ${CMAKE_CURRENT_SOURCE_DIR}/termcalls/term_check.py)
foreach(t marshal printf helpers console files)
  kit_image(img_term_${t} ${GUEST_DIR}/term_${t}.c FLAGS -Werror -Wno-unused-function)
endforeach()

foreach(t marshal printf files)
  add_test(NAME termcalls.${t} COMMAND python3 ${TERM_CHECK} ${t} ${RUN} ${img_term_${t}_IMAGE})
endforeach()
add_test(NAME termcalls.helpers COMMAND python3 ${EXPECT} --out "ok\\n" -- ${RUN} ${img_term_helpers_IMAGE})
foreach(t input keys key_terminal serial)
  add_test(NAME termcalls.${t} COMMAND python3 ${TERM_CHECK} ${t} ${RUN} ${img_term_console_IMAGE})
endforeach()
