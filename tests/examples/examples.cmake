# The examples run as the README shows them.
add_test(NAME examples.hello COMMAND python3 ${EXPECT} --exit 2
  --out "Hello from Norvane!\\nargument 1: one\\nargument 2: two words\\n"
  -- ${RUN} ${CMAKE_BINARY_DIR}/examples/example_hello.elf one "two words")
add_test(NAME examples.files COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/files_example.sh
  ${RUN} ${CMAKE_BINARY_DIR}/examples/example_files.elf)
