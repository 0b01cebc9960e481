# How a run ends: output kept and prompt, write errors, processes, the terminal.
kit_image(img_lifetime ${CMAKE_CURRENT_SOURCE_DIR}/lifetime/lifetime.c)
add_test(NAME lifetime.ends COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/lifetime/lifetime_test.py
  $<TARGET_FILE:norvane-run> ${img_lifetime_IMAGE})
add_test(NAME lifetime.bad_options COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/lifetime/bad_options.py
  $<TARGET_FILE:norvane-run> ${img_lifetime_IMAGE})
# A window program's forked child runs windowless, prints and ends.
kit_image(img_window_fork ${CMAKE_CURRENT_SOURCE_DIR}/lifetime/window_fork.c GUI)
add_test(NAME lifetime.window_fork COMMAND python3 ${EXPECT} --exit 0
  --out "parent: title 0\\nchild: title -1, new window -2\\n"
  --err-has "a process forked from a window program cannot open windows"
  -- $<TARGET_FILE:norvane-run> ${img_window_fork_IMAGE})
# The font is read again once descriptors are free.
kit_image(img_font_fds ${CMAKE_CURRENT_SOURCE_DIR}/lifetime/font_fds.c GUI)
add_test(NAME lifetime.font_fds COMMAND python3 ${EXPECT} --exit 0 --out "starved -3, then 0\\n"
  --err-has "Too many open files" -- prlimit --nofile=256:256 $<TARGET_FILE:norvane-run> ${img_font_fds_IMAGE})
