# The foundation: gate, result convention, console start, C++ support,
# allocator, and norvane-run's loader, faults, tracing and scripted answers.
set(RUN $<TARGET_FILE:norvane-run>)

foreach(t gate gate_mode trace_kinds errmap alloc start_args start_none faults)
  kit_image(img_${t} ${GUEST_DIR}/${t}.c)
endforeach()
foreach(t start_both start_cppmain start_cppmain0 cxx_support)
  kit_image(img_${t} ${GUEST_DIR}/${t}.cpp)
endforeach()
kit_image(img_faults_guarded ${GUEST_DIR}/faults.c FLAGS -fstack-protector-all)

# The gate's register mapping, through the trap (the shipped gate's own code)
# and through the patched direct call: the same raw trace either way.
foreach(mode trap direct)
  set(extra "")
  if(mode STREQUAL "trap")
    set(extra --trap-gate)
  endif()
  add_test(NAME foundation.gate_${mode} COMMAND python3 ${EXPECT} --out-has "ok"
    --err-has "1f3f 1122334455667788 8000000000000001 fffffffffffffffb ffffffffffffffff 123456789abcdef fedcba9876543210 = 8000000000000002"
    --err-has "1f3e 0 0 0 0 0 0 = 7"
    -- ${RUN} ${extra} --trace - --trace-format raw --answer 7999=0x8000000000000002 --answer 7998=7 ${img_gate_IMAGE})
endforeach()
# The kit's gate is patched into a direct call; --trap-gate leaves it to the trap.
add_test(NAME foundation.gate_patched COMMAND python3 ${EXPECT} --out-has "gate: direct" -- ${RUN} ${img_gate_mode_IMAGE})
add_test(NAME foundation.gate_unpatched COMMAND python3 ${EXPECT} --out-has "gate: trap"
  -- ${RUN} --trap-gate ${img_gate_mode_IMAGE})
# The trace: results read by the call's kind (errno names for errno calls,
# window codes by name, others as numbers); JSON trace events.
add_test(NAME foundation.trace_result_kinds COMMAND python3 ${EXPECT} --exit 42
  --err-has "7396 DrawPoint(1, 0, 0, 0x0) = -1 (NAPI_WIN_BAD_HANDLE) [scripted]"
  --err-has "7381 output(\"kinds\") = -2 (ENOENT) [scripted]"
  --err-has "7990 gatemode() = -2 (0xfffffffffffffffe) [scripted]"
  --err-has "2 open(\"/x\", 0x0, 0x0) = -5 (EIO) [scripted]"
  -- ${RUN} --trace - --answer 7396=-1 --answer 7381=-2 --answer 7990=-2 --answer 2=-5 ${img_trace_kinds_IMAGE})
add_test(NAME foundation.trace_json COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/foundation/trace_json.py
  ${RUN} ${img_gate_mode_IMAGE})
add_test(NAME foundation.errmap COMMAND python3 ${EXPECT} --out-has "ok" -- ${RUN} ${img_errmap_IMAGE})
add_test(NAME foundation.alloc COMMAND python3 ${EXPECT} --out-has "ok" -- ${RUN} ${img_alloc_IMAGE})

# Console start: arguments and environment as passed, exit status, entry choice.
add_test(NAME foundation.start_args COMMAND env NRVTEST=1 python3 ${EXPECT} --exit 4
  --out "arg: ${img_start_args_IMAGE}\\narg: abcd\\narg: x y\\nargv[argc]: (null)\\nenv: NRVTEST=1\\nenviron is envp: yes\\n"
  -- ${RUN} ${img_start_args_IMAGE} abcd "x y")
add_test(NAME foundation.start_both COMMAND python3 ${EXPECT} --exit 3 --out "C main\\n" -- ${RUN} ${img_start_both_IMAGE})
add_test(NAME foundation.start_cppmain COMMAND python3 ${EXPECT} --exit 5 --out "C++ main\\n" -- ${RUN} ${img_start_cppmain_IMAGE})
add_test(NAME foundation.start_cppmain0 COMMAND python3 ${EXPECT} --exit 6 --out "plain main\\n" -- ${RUN} ${img_start_cppmain0_IMAGE})
add_test(NAME foundation.start_none COMMAND python3 ${EXPECT} --exit 0 --out "" -- ${RUN} ${img_start_none_IMAGE})
# The readiness poll answered 0, 0, 0, then 1: four polls, then main runs once.
add_test(NAME foundation.start_poll COMMAND python3 ${EXPECT} --exit 4 --out-has "arg: abcd"
  --err-count "ed9 0 0 0 0 0 0 = =4" --err-count "ed9 0 0 0 0 0 0 = 0=3" --err-count "ed9 0 0 0 0 0 0 = 1=1"
  -- ${RUN} --trace - --trace-format raw --answer 3801=0,0,0,1 ${img_start_args_IMAGE} abcd)
# The shell gets the terminal-mode vector and a null environment.
add_test(NAME foundation.start_shell COMMAND python3 ${EXPECT} --exit 0
  --err-has "execve(\"/apps/system/shell.elf\", [\"-norvanesys-terminal-app-mode\"], NULL)"
  -- ${RUN} --trace - ${img_start_none_IMAGE})
add_test(NAME foundation.cxx_support COMMAND python3 ${EXPECT}
  --out "global constructed\\nmain sees the global\\nsquare\\narray ok\\nglobal constructed\\nstatic once\\nglobal destroyed\\n"
  -- ${RUN} ${img_cxx_support_IMAGE})

# Faults: one line with the signal, the address and the function; 128 + signal.
add_test(NAME foundation.fault_null COMMAND python3 ${EXPECT} --exit 139
  --err-has "segmentation fault (SIGSEGV) at address 0x0 in write_null+" -- ${RUN} ${img_faults_IMAGE} n)
add_test(NAME foundation.fault_ill COMMAND python3 ${EXPECT} --exit 132
  --err-has "illegal instruction (SIGILL)" --err-has "in main+" -- ${RUN} ${img_faults_IMAGE} i)
add_test(NAME foundation.fault_div COMMAND python3 ${EXPECT} --exit 136
  --err-has "arithmetic fault (SIGFPE)" --err-has "in divide+" -- ${RUN} ${img_faults_IMAGE} d)
add_test(NAME foundation.fault_stack COMMAND python3 ${EXPECT} --exit 139
  --err-has "stack overflow (SIGSEGV)" --err-has "in recurse+" -- ${RUN} ${img_faults_IMAGE} s)
add_test(NAME foundation.stack_guard COMMAND python3 ${EXPECT} --exit 134
  --err-has "stack smashing detected" -- ${RUN} --serial /dev/stderr ${img_faults_guarded_IMAGE} g)
add_test(NAME foundation.unknown_call COMMAND python3 ${EXPECT} --exit 180
  --err-count "unknown system call 7997 (0x1f3d) from main+=1" -- ${RUN} ${img_faults_IMAGE} u)

add_test(NAME foundation.bad_images COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/foundation/bad_images.py
  ${RUN} ${img_start_none_IMAGE})
add_test(NAME foundation.usage COMMAND python3 ${EXPECT} --exit 1 --err-has "unknown option --bogus"
  -- ${RUN} --bogus x.elf)

# Local statics when the message processor's thread and main meet at one guard.
kit_image(img_cxx_guard ${GUEST_DIR}/cxx_guard.cpp GUI)
add_test(NAME foundation.cxx_guard COMMAND python3 ${EXPECT} --out-has "main sees 42\\n"
  --out-has "processor sees 42\\n" --out-has "constructed 1 time(s)\\n" -- ${RUN} ${img_cxx_guard_IMAGE})
