# How a run ends: output kept and prompt, write errors, processes, the terminal.
kit_image(img_lifetime ${CMAKE_CURRENT_SOURCE_DIR}/lifetime/lifetime.c)
add_test(NAME lifetime.ends COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/lifetime/lifetime_test.py
  $<TARGET_FILE:norvane-run> ${img_lifetime_IMAGE})
add_test(NAME lifetime.bad_options COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/lifetime/bad_options.py
  $<TARGET_FILE:norvane-run> ${img_lifetime_IMAGE})
