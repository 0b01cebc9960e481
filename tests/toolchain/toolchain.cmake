# The kit's CMake toolchain files (tests/toolchain/toolchain_test.py): images
# byte for byte the drivers', console and window, C and C++; the default
# language standards and how a project chooses others.
add_test(NAME toolchain.same_as_driver COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/toolchain_test.py
  --kit ${KIT_DIR} --source ${CMAKE_SOURCE_DIR} --build ${CMAKE_BINARY_DIR}
  --work ${CMAKE_CURRENT_BINARY_DIR}/toolchain)
set_tests_properties(toolchain.same_as_driver PROPERTIES TIMEOUT 600)
