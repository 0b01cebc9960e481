# The native window interface and norvane-run's window system.
set(RUN $<TARGET_FILE:norvane-run>)
set(WIN_DIR ${CMAKE_CURRENT_SOURCE_DIR}/windows)

kit_image(img_win_marshal ${GUEST_DIR}/win_marshal.c GUI)
add_test(NAME windows.marshal COMMAND python3 ${WIN_DIR}/marshal.py ${RUN} ${img_win_marshal_IMAGE})
