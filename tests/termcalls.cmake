# The native text-mode interface and its services in norvane-run.
# termcalls.marshal, termcalls.printf: the calls each function makes (raw
# trace). termcalls.helpers: number and colour helpers. The rest: real
# behaviour of the console, serial, native file and process services.
set(RUN $<TARGET_FILE:norvane-run>)
set(TERM_CHECK ${CMAKE_CURRENT_SOURCE_DIR}/termcalls/term_check.py)
foreach(t marshal printf helpers console files process)
  kit_image(img_term_${t} ${GUEST_DIR}/term_${t}.c FLAGS -Werror -Wno-unused-function)
endforeach()

foreach(t marshal printf files)
  add_test(NAME termcalls.${t} COMMAND python3 ${TERM_CHECK} ${t} ${RUN} ${img_term_${t}_IMAGE})
endforeach()
add_test(NAME termcalls.helpers COMMAND python3 ${EXPECT} --out "ok\\n" -- ${RUN} ${img_term_helpers_IMAGE})
foreach(t input keys key_terminal serial)
  add_test(NAME termcalls.${t} COMMAND python3 ${TERM_CHECK} ${t} ${RUN} ${img_term_console_IMAGE})
endforeach()
add_test(NAME termcalls.info COMMAND python3 ${TERM_CHECK} info ${RUN} ${img_term_process_IMAGE})
# Runs this image again from the root (the tests' build folder) with arguments,
# kills another, refuses processes of no concern; ends with napi_Broken.
add_test(NAME termcalls.run COMMAND python3 ${EXPECT} --exit 134 --out "child: one two\\nok\\n"
  --err-has "Title: the text\\n" --err-has "broken: all done\\n"
  -- ${RUN} --root ${CMAKE_CURRENT_BINARY_DIR} ${img_term_process_IMAGE} run)
add_test(NAME termcalls.exec COMMAND python3 ${EXPECT} --out "child: via exec\\n"
  -- ${RUN} --root ${CMAKE_CURRENT_BINARY_DIR} ${img_term_process_IMAGE} exec)
