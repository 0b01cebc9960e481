# The native window interface and norvane-run's window system.
set(RUN $<TARGET_FILE:norvane-run>)
set(WIN_DIR ${CMAKE_CURRENT_SOURCE_DIR}/windows)

kit_image(img_win_marshal ${GUEST_DIR}/win_marshal.c GUI)
add_test(NAME windows.marshal COMMAND python3 ${WIN_DIR}/marshal.py ${RUN} ${img_win_marshal_IMAGE})

kit_image(img_win_draw ${GUEST_DIR}/win_draw.c GUI)
add_test(NAME windows.draw COMMAND python3 ${EXPECT} --out "ok\\n"
  -- ${RUN} --root ${WIN_DIR} ${img_win_draw_IMAGE})

# Scripted input reaches the processor: buttons by CRLid, menu entries, keys, close.
kit_image(img_win_events ${GUEST_DIR}/win_events.c GUI)
add_test(NAME windows.events COMMAND python3 ${EXPECT}
  --out "create 400x300\\npaint\\nbutton 7\\ndown 15,15\\nup 15,15\\nbutton 8\\nmenu 102\\nrclick 200,150\\nmove 5,6\\nkey 97\\nkey 13\\nkey 1114113\\nclose\\nmain done\\n"
  -- ${RUN} --events ${WIN_DIR}/events.txt ${img_win_events_IMAGE})
# Headless (the default) and without a script, the window is closed once the program waits.
add_test(NAME windows.autoclose COMMAND python3 ${EXPECT} --out "create 400x300\\npaint\\nclose\\nmain done\\n"
  -- ${RUN} ${img_win_events_IMAGE})
add_test(NAME windows.events_bad COMMAND python3 ${EXPECT} --exit 1 --err-has "bad-events.txt:2: bad event \"jump 3 4\""
  -- ${RUN} --events ${WIN_DIR}/bad-events.txt ${img_win_events_IMAGE})

# Screenshots at exit and at script lines, and the window options' errors, from a table.
kit_image(img_win_shots ${GUEST_DIR}/win_shots.c GUI)
kit_image(img_win_react ${GUEST_DIR}/win_react.c GUI)
add_test(NAME windows.screenshots COMMAND python3 ${WIN_DIR}/shots.py ${RUN} shots=${img_win_shots_IMAGE}
  events=${img_win_events_IMAGE} react=${img_win_react_IMAGE})

# The example paint program, driven by its demo input, against its reference
# picture (a small tolerance for anti-aliased text; the same picture is docs/paint.png).
kit_image(img_win_paint ${CMAKE_SOURCE_DIR}/examples/paint.c GUI)
add_test(NAME windows.paint_screenshot COMMAND python3 ${WIN_DIR}/screenshot.py ${WIN_DIR}/paint.png
  -- ${RUN} --events ${CMAKE_SOURCE_DIR}/examples/paint-demo.txt ${img_win_paint_IMAGE})
# Live with --display on a private Xvfb: the SDL window appears with its title
# and size, shows exactly the program's picture, and goes with the program
# when the window is closed.
add_test(NAME windows.display COMMAND python3 ${WIN_DIR}/xvfb.py "Norvane Paint" 480 360 --match-screen --do close
  -- ${RUN} --display ${img_win_paint_IMAGE})
# Real input (xdotool): clicks on the two buttons and beside them, a right-button
# menu choice, keys, then the window manager's close request.
add_test(NAME windows.display_input COMMAND python3 ${WIN_DIR}/xvfb.py Events 400 300 --ready 300,200,240,240,255
  --do "click 15 15" --do "click 155 15" --do "click 300 200" --do "rclick 200 150" --do "click 210 160"
  --do "key a" --do "key Return" --do close
  --lines "button 7|button 8|down 300,200|up 300,200|menu 101|key 97|key 13|close|main done"
  -- ${RUN} --display ${img_win_events_IMAGE})
# One private X server at a time: a server that is shutting down removes its
# socket, which a new one on the same display number may just have made.
set_tests_properties(windows.display windows.display_input PROPERTIES RESOURCE_LOCK xvfb)

# The window's processor and main call at the same time, many times.
kit_image(img_win_threads ${GUEST_DIR}/win_threads.c GUI)
add_test(NAME windows.threads COMMAND python3 ${EXPECT} --out "moves 8, failures: processor 0, main 0\\n"
  -- ${RUN} --root ${WIN_DIR} --events ${WIN_DIR}/win_threads.txt ${img_win_threads_IMAGE})
if(TARGET norvane-run-tsan)
  add_test(NAME windows.threads_tsan COMMAND env TSAN_OPTIONS=halt_on_error=1 python3 ${EXPECT}
    --out "moves 8, failures: processor 0, main 0\\n"
    -- $<TARGET_FILE:norvane-run-tsan> --root ${WIN_DIR} --events ${WIN_DIR}/win_threads.txt ${img_win_threads_IMAGE})
endif()
