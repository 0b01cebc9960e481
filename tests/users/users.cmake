# The kit as a newcomer meets it (tests/users/): the mistakes of a first day,
# each with the message it gets (mistakes.py).
add_test(NAME users.mistakes COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/mistakes.py
  --kit ${KIT_DIR} --llvm-bin ${LLVM_BIN})
