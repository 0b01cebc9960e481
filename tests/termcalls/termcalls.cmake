# The native text-mode interface and its services in norvane-run.
# termcalls.marshal: the marshal table of every function (marshal.c).
# termcalls.printf: the calls napi_Printf makes (raw trace). termcalls.helpers:
# number and colour helpers. The rest: real behaviour of the console, serial,
# native file and process services.
set(TERM_CHECK python3 ${CMAKE_CURRENT_LIST_DIR}/term_check.py)
set(TERM_FLAGS FLAGS -Werror -Wno-unused-function)
guest_test(termcalls.marshal marshal.c ${TERM_FLAGS} WITH python3 ${TRACE_MATCH}
  CHECK --exit 134 --answers ${CMAKE_CURRENT_LIST_DIR}/marshal.answers RUN --trace - --trace-format raw)
foreach(t printf printf_diff files)
  guest_test(termcalls.${t} ${t}.c ${TERM_FLAGS} WITH ${TERM_CHECK} ${t})
endforeach()
# napi_Printf from main and a window's message processor at once.
guest_test(termcalls.printf_threads printf_threads.c ${TERM_FLAGS} WITH ${TERM_CHECK} printf_threads)
guest_test(termcalls.helpers helpers.c ${TERM_FLAGS} CHECK --out "ok\\n")
foreach(t input keys key_terminal serial)
  guest_test(termcalls.${t} console.c ${TERM_FLAGS} WITH ${TERM_CHECK} ${t})
endforeach()
guest_test(termcalls.info process.c ${TERM_FLAGS} WITH ${TERM_CHECK} info)
# Runs this image again from the root (the tests' build folder) with arguments,
# kills another, refuses processes of no concern; ends with napi_Broken.
guest_test(termcalls.run process.c ${TERM_FLAGS} CHECK --exit 134 --out "child: one two\\nok\\n"
  --err-has "Title: the text\\n" --err-has "broken: all done\\n" RUN --root ${CMAKE_CURRENT_BINARY_DIR} ARGS run)
guest_test(termcalls.exec process.c ${TERM_FLAGS} CHECK --out "child: via exec\\n"
  RUN --root ${CMAKE_CURRENT_BINARY_DIR} ARGS exec)
