# Debugging with norvane-gdb: a batch session on a program built with -g
# (tests/debug/gdb_test.py).
guest_image(img_debug_target debug_target.c FLAGS -g)
add_test(NAME debug.gdb COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/gdb_test.py
  --gdb ${KIT_DIR}/bin/norvane-gdb --image ${img_debug_target_IMAGE} --source ${CMAKE_CURRENT_LIST_DIR}/debug_target.c)
