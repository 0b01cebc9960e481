# The kit as a newcomer meets it (tests/users/): the mistakes of a first day,
# each with the message it gets (mistakes.py).
add_test(NAME users.mistakes COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/mistakes.py
  --kit ${KIT_DIR} --llvm-bin ${LLVM_BIN})
# The trace names flags and requests; --trace-calls chooses the calls; the
# console start's own calls are hidden unless asked.
guest_image(img_users_trace_names trace_names.c)
guest_test(users.trace_names trace_names.c CHECK --exit 0 --out "done\\n"
  --err-has "open(\"/names.txt\", O_WRONLY|O_CREAT|O_TRUNC, 0640) = "
  --err-has "ioctl(1, TIOCGWINSZ, 0x"
  --err-has "mmap(0x0, 4096, PROT_READ|PROT_WRITE, MAP_PRIVATE|MAP_ANONYMOUS, -1, 0x0) = "
  --err-lacks "fork(" --err-lacks "waitready(" --err-lacks "execve("
  RUN --trace - --root ${CMAKE_CURRENT_BINARY_DIR})
guest_test(users.trace_calls trace_names.c CHECK --exit 0
  --err-has "open(\"/names.txt\"" --err-has "mmap(0x0" --err-lacks "munmap(" --err-lacks "ioctl(" --err-lacks "close("
  RUN --trace - --trace-calls open,mmap --root ${CMAKE_CURRENT_BINARY_DIR})
guest_test(users.trace_calls_except trace_names.c CHECK --exit 0
  --err-has "open(\"/names.txt\"" --err-has "ioctl(1" --err-lacks "mmap(" --err-lacks "munmap(" --err-has "fork("
  RUN --trace - --trace-calls "!mmap,!munmap,start" --root ${CMAKE_CURRENT_BINARY_DIR})
add_test(NAME users.trace_calls_bad COMMAND python3 ${EXPECT} --exit 1
  --err-has "bad --trace-calls: opne is no call's name or number"
  -- ${RUN} --trace - --trace-calls open,opne ${img_users_trace_names_IMAGE})
