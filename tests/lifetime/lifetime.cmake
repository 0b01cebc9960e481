# How a run ends: output kept and prompt, write errors, processes, the terminal.
guest_image(img_lifetime lifetime.c)
add_test(NAME lifetime.ends COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/lifetime_test.py ${RUN} ${img_lifetime_IMAGE})
add_test(NAME lifetime.bad_options COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/bad_options.py ${RUN} ${img_lifetime_IMAGE})
# A window program's forked child runs windowless, prints and ends.
guest_test(lifetime.window_fork window_fork.c GUI CHECK --exit 0
  --out "parent: title 0\\nchild: title -1, new window -2\\n"
  --err-has "a process forked from a window program cannot open windows")
# The font is read again once descriptors are free.
guest_image(img_font_fds font_fds.c GUI)
add_test(NAME lifetime.font_fds COMMAND python3 ${EXPECT} --exit 0 --out "starved -3, then 0\\n"
  --err-has "Too many open files" -- prlimit --nofile=256:256 ${RUN} ${img_font_fds_IMAGE})
# What the supervisor holds, as root (skipped for another user) and as an
# unprivileged user: nothing outlives the run, caps over the whole run, no
# host descriptor or output path for the program, outputs whole at the end.
guest_image(img_escape escape.c)
guest_image(img_flood_window flood_window.c GUI)
add_test(NAME lifetime.supervisor COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/supervisor_test.py
  --window ${img_flood_window_IMAGE} ${RUN} ${img_escape_IMAGE})
add_test(NAME lifetime.supervisor_user COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/supervisor_test.py --user
  --window ${img_flood_window_IMAGE} ${RUN} ${img_escape_IMAGE})
set_tests_properties(lifetime.supervisor PROPERTIES SKIP_RETURN_CODE 77)
# The soak's guest program (soak.py runs it by hand, for minutes: not a test of
# the default run; see docs/bench.md).
guest_image(img_soak soak.c)
# A run in the background of an interactive shell that changes the terminal's
# settings stops as a job does, idle, until fg.
guest_image(img_tty_window tty_window.c GUI)
add_test(NAME lifetime.background COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/background_test.py ${RUN}
  ${img_lifetime_IMAGE} ${img_tty_window_IMAGE})
set_tests_properties(lifetime.background PROPERTIES SKIP_RETURN_CODE 77)
