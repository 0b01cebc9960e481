# Paths too deep for the host to name: the *at calls work from a descriptor.
kit_image(img_paths_deep ${CMAKE_CURRENT_SOURCE_DIR}/paths/deep.c)
add_test(NAME paths.deep COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/posix/scratch.py
  -- $<TARGET_FILE:norvane-run> --root {root} ${img_paths_deep_IMAGE})
