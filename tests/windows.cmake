# The native window interface and norvane-run's window system.
set(RUN $<TARGET_FILE:norvane-run>)
set(WIN_DIR ${CMAKE_CURRENT_SOURCE_DIR}/windows)

kit_image(img_win_marshal ${GUEST_DIR}/win_marshal.c GUI)
add_test(NAME windows.marshal COMMAND python3 ${WIN_DIR}/marshal.py ${RUN} ${img_win_marshal_IMAGE})

kit_image(img_win_draw ${GUEST_DIR}/win_draw.c GUI)
add_test(NAME windows.draw COMMAND python3 ${EXPECT} --out "ok\\n"
  -- ${RUN} --headless --root ${WIN_DIR} ${img_win_draw_IMAGE})

# Scripted input reaches the processor: buttons by CRLid, menu entries, keys, close.
kit_image(img_win_events ${GUEST_DIR}/win_events.c GUI)
add_test(NAME windows.events COMMAND python3 ${EXPECT}
  --out "create 400x300\\npaint\\nbutton 7\\ndown 15,15\\nup 15,15\\nbutton 8\\nmenu 102\\nrclick 200,150\\nmove 5,6\\nkey 97\\nkey 13\\nkey 1114113\\nclose\\nmain done\\n"
  -- ${RUN} --headless --events ${WIN_DIR}/events.txt ${img_win_events_IMAGE})
# Without a display and without a script the window is closed once the program is quiet.
add_test(NAME windows.autoclose COMMAND python3 ${EXPECT} --out "create 400x300\\npaint\\nclose\\nmain done\\n"
  -- ${RUN} --headless ${img_win_events_IMAGE})
add_test(NAME windows.events_bad COMMAND python3 ${EXPECT} --exit 1 --err-has "bad-events.txt:2: bad event \"jump 3 4\""
  -- ${RUN} --headless --events ${WIN_DIR}/bad-events.txt ${img_win_events_IMAGE})

# The example paint program, driven by its demo input, against its reference
# picture (also the picture in the README).
kit_image(img_win_paint ${CMAKE_SOURCE_DIR}/examples/paint.c GUI)
add_test(NAME windows.paint_snapshot COMMAND python3 ${WIN_DIR}/snapshot.py ${WIN_DIR}/paint.png
  -- ${RUN} --headless --events ${CMAKE_SOURCE_DIR}/examples/paint-demo.txt ${img_win_paint_IMAGE})
# Live on an X display (Xvfb): the window appears with its title and size and goes with the program.
add_test(NAME windows.xvfb COMMAND python3 ${WIN_DIR}/xvfb.py "Norvane Paint" 480 360
  -- ${RUN} ${img_win_paint_IMAGE})
# Real X input: clicks on the two buttons and beside them, then the window manager's close.
add_test(NAME windows.xvfb_input COMMAND python3 ${WIN_DIR}/xvfb.py Events 400 300
  --click 15,15 --click 155,15 --click 300,200 --out-has "button 7\nbutton 8\ndown 300,200\nup 300,200\nclose\nmain done"
  -- ${RUN} ${img_win_events_IMAGE})
