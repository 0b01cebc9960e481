# The native window interface and norvane-run's window system.
set(RUN $<TARGET_FILE:norvane-run>)
set(WIN_DIR ${CMAKE_CURRENT_SOURCE_DIR}/windows)

kit_image(img_win_marshal ${GUEST_DIR}/win_marshal.c GUI)
add_test(NAME windows.marshal COMMAND python3 ${WIN_DIR}/marshal.py ${RUN} ${img_win_marshal_IMAGE})

kit_image(img_win_draw ${GUEST_DIR}/win_draw.c GUI)
add_test(NAME windows.draw COMMAND python3 ${EXPECT} --out "ok\\n"
  -- ${RUN} --headless --root ${WIN_DIR} ${img_win_draw_IMAGE})
