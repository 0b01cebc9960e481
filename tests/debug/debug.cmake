# Debugging with norvane-gdb: a batch session on a program built with -g
# (tests/debug/gdb_test.py).
guest_image(img_debug_target debug_target.c FLAGS -g)
add_test(NAME debug.gdb COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/gdb_test.py
  --gdb ${KIT_DIR}/bin/norvane-gdb --run ${RUN} --image ${img_debug_target_IMAGE}
  --source ${CMAKE_CURRENT_LIST_DIR}/debug_target.c)
# Bad command lines get one clear line and a non-zero status.
add_test(NAME debug.gdb_no_image COMMAND python3 ${EXPECT} --exit 1 --err-has "norvane-gdb: /none.elf: no such file"
  -- ${KIT_DIR}/bin/norvane-gdb -batch /none.elf)
add_test(NAME debug.gdb_usage COMMAND python3 ${EXPECT} --exit 2 --err-has "usage: norvane-gdb"
  -- ${KIT_DIR}/bin/norvane-gdb -batch)
add_test(NAME debug.gdb_bad_option COMMAND python3 ${EXPECT} --exit 2 --err-has "norvane-gdb: unknown option -z"
  -- ${RUN} --gdb -z app.elf)
