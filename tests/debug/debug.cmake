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

# Crash reports: the call chain with files and lines for an image built with
# -g, functions and offsets without; an image whose debugging sections are
# junk still gets its report (tests/debug/crash_report.py). abort(): stdc.abort_lines.
set(CRASH_REPORT python3 ${CMAKE_CURRENT_LIST_DIR}/crash_report.py --source ${CMAKE_CURRENT_LIST_DIR}/crash.c --exit 139)
guest_image(img_debug_crash_g crash.c FLAGS -g)
guest_image(img_debug_crash crash.c)
add_test(NAME debug.crash_lines COMMAND ${CRASH_REPORT}
  --has "segmentation fault (SIGSEGV) at address 0x0 in store at ${CMAKE_CURRENT_LIST_DIR}/crash.c:@fault (pc 0x"
  --has "\nnorvane-run:   called from deeper at ${CMAKE_CURRENT_LIST_DIR}/crash.c:@call\n"
  --has "\nnorvane-run:   called from main at ${CMAKE_CURRENT_LIST_DIR}/crash.c:@main\n"
  --has "\nnorvane-run:   called from __nrt_main at ${KIT_DIR}/src/outside/lib/entry.cpp:"
  -- ${RUN} ${img_debug_crash_g_IMAGE})
add_test(NAME debug.crash_no_lines COMMAND ${CRASH_REPORT}
  --has "segmentation fault (SIGSEGV) at address 0x0 in store+0x" --has "called from deeper+0x"
  --has "called from main+0x" --lacks "crash.c:"
  -- ${RUN} ${img_debug_crash_IMAGE})
add_test(NAME debug.crash_damaged COMMAND ${CRASH_REPORT} --damage
  --has "segmentation fault (SIGSEGV) at address 0x0 in store+0x" --lacks "crash.c:"
  -- ${RUN} ${img_debug_crash_g_IMAGE})

# The runtime's objects name their sources under /norvane-kit/src, shipped in
# the kit's src/ (never this machine's folders); the crash report shows them
# there, and norvane-gdb lists them (debug.gdb).
add_test(NAME debug.runtime_paths COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/runtime_paths.py --kit ${KIT_DIR}
  --dwarfdump ${LLVM_BIN}/llvm-dwarfdump --not-in ${CMAKE_SOURCE_DIR} --not-in ${CMAKE_BINARY_DIR})
