# The foundation: gate, result convention, console start, C++ support,
# allocator, and norvane-run's loader, faults, tracing and scripted answers.

# The gate's register mapping, through the trap (the shipped gate's own code)
# and through the patched direct call: the same raw trace either way.
foreach(mode trap direct)
  set(extra "")
  if(mode STREQUAL "trap")
    set(extra --trap-gate)
  endif()
  guest_test(foundation.gate_${mode} gate.c CHECK --out-has "ok"
    --err-has "1f3f 1122334455667788 8000000000000001 fffffffffffffffb ffffffffffffffff 123456789abcdef fedcba9876543210 = 8000000000000002"
    --err-has "1f3e 0 0 0 0 0 0 = 7"
    RUN ${extra} --trace - --trace-format raw --answer 7999=0x8000000000000002 --answer 7998=7)
endforeach()
guest_test(foundation.errmap errmap.c CHECK --out-has "ok")
guest_test(foundation.alloc alloc.c CHECK --out-has "ok")
# The loaded build machine can take over a minute on this one.
set_tests_properties(foundation.alloc PROPERTIES TIMEOUT 300)
# Size classes, many blocks of one class, calloc on reused blocks, realloc
# chains; and the allocator used by a window's message processor (another
# thread) while main allocates too.
guest_test(foundation.alloc_classes alloc_classes.c CHECK --out "ok\\n")
guest_test(foundation.alloc_threads alloc_threads.c CHECK --out "ok\\n")
# Large blocks kept after free and taken again (same address), calloc's zeros
# on them, many sizes at once, realloc growth through them.
guest_test(foundation.alloc_large alloc_large.c CHECK --out "ok\\n")
# Blocks of 4 to 64 KiB: freed memory serves other sizes (a string grown
# through many sizes stays within a few times its size), freed neighbours
# join, calloc zeroes what it takes again, random sizes and orders keep
# contents; large blocks freed in numbers come back whole.
guest_test(foundation.alloc_runs alloc_runs.c CHECK --out "ok\\n")
# operator new: 16-byte aligned for every size, whatever malloc gives.
guest_test(foundation.alloc_new alloc_new.cpp CHECK --out "ok\\n")

# Console start: arguments and environment as passed, exit status, entry choice.
guest_image(img_foundation_start_args start_args.c)
guest_test(foundation.start_args start_args.c WITH env NRVTEST=1 python3 ${EXPECT} CHECK --exit 4
  --out "arg: /img_foundation_start_args.elf\\narg: abcd\\narg: x y\\nargv[argc]: (null)\\nenv: NRVTEST=1\\nenviron is envp: yes\\n"
  ARGS abcd "x y")
guest_test(foundation.start_both start_both.cpp CHECK --exit 3 --out "C main\\n")
guest_test(foundation.start_cppmain start_cppmain.cpp CHECK --exit 5 --out "C++ main\\n")
guest_test(foundation.start_cppmain0 start_cppmain0.cpp CHECK --exit 6 --out "plain main\\n")
guest_test(foundation.start_none start_none.c CHECK --exit 0 --out=)
# The readiness poll answered 0, 0, 0, then 1: four polls, then main runs once.
guest_test(foundation.start_poll start_args.c CHECK --exit 4 --out-has "arg: abcd"
  --err-count "ed9 0 0 0 0 0 0 = =4" --err-count "ed9 0 0 0 0 0 0 = 0=3" --err-count "ed9 0 0 0 0 0 0 = 1=1"
  RUN --trace - --trace-format raw --answer 3801=0,0,0,1 ARGS abcd)
# The shell gets the terminal-mode vector and a null environment (the
# start's own calls are traced when asked).
guest_test(foundation.start_shell start_none.c
  CHECK --exit 0 --err-has "execve(\"/apps/system/shell.elf\", [\"-norvanesys-terminal-app-mode\"], NULL)"
  RUN --trace - --trace-calls start)
guest_test(foundation.cxx_support cxx_support.cpp EXPECT cxx_support.out)
# Local statics when the message processor's thread and main meet at one guard.
guest_test(foundation.cxx_guard cxx_guard.cpp GUI
  CHECK --out-has "main sees 42\\n" --out-has "processor sees 42\\n" --out-has "constructed 1 time(s)\\n")

# Faults: one line with the signal, the address and the function; 128 + signal.
guest_test(foundation.fault_null faults.c CHECK --exit 139
  --err-has "segmentation fault (SIGSEGV) at address 0x0 in write_null+" ARGS n)
guest_test(foundation.fault_ill faults.c CHECK --exit 132
  --err-has "illegal instruction (SIGILL)" --err-has "in main+" ARGS i)
guest_test(foundation.fault_div faults.c CHECK --exit 136
  --err-has "arithmetic fault (SIGFPE)" --err-has "in divide+" ARGS d)
guest_test(foundation.fault_stack faults.c CHECK --exit 139
  --err-has "stack overflow (SIGSEGV)" --err-has "in recurse+" ARGS s)
guest_test(foundation.stack_guard faults.c IMAGE img_foundation_faults_guarded FLAGS -fstack-protector-all
  CHECK --exit 134 --err-has "stack smashing detected" RUN --serial /dev/stderr ARGS g)
guest_test(foundation.unknown_call faults.c CHECK --exit 180
  --err-count "unknown system call 7997 (0x1f3d) from main+=1" ARGS u)

guest_image(img_foundation_start_none start_none.c)
add_test(NAME foundation.bad_images COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/bad_images.py
  ${RUN} ${img_foundation_start_none_IMAGE})
# Other file layouts of one image: pages mapped from the file or read in.
add_test(NAME foundation.image_layouts COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/image_layouts.py
  ${RUN} ${img_foundation_start_args_IMAGE})
# The two runners: norvane-run (static) runs console programs alone and hands
# window programs, and programs that call napi_CreateWindow, to norvane-run-window.
add_test(NAME foundation.runners COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/runners.py
  ${RUN} ${img_foundation_start_args_IMAGE} ${CMAKE_CURRENT_BINARY_DIR}/img_foundation_cxx_guard.elf
  ${CMAKE_CURRENT_BINARY_DIR}/img_foundation_alloc_threads.elf)
add_test(NAME foundation.usage COMMAND python3 ${EXPECT} --exit 2 --err-has "unknown option --bogus"
  -- ${RUN} --bogus x.elf)
# The command line: both value forms, help, version, a mistyped option's
# suggestion, the options ending at the image.
add_test(NAME foundation.command_line COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/command_line.py
  ${RUN} ${img_foundation_start_args_IMAGE})

# The kit's gate is patched into a direct call; --trap-gate leaves it to the trap.
guest_image(img_foundation_gate_mode gate_mode.c)
guest_test(foundation.gate_patched gate_mode.c CHECK --out-has "gate: direct")
guest_test(foundation.gate_unpatched gate_mode.c CHECK --out-has "gate: trap" RUN --trap-gate)
# The trace: results read by the call's kind (errno names for errno calls,
# window codes by name, others as numbers); JSON trace events.
guest_test(foundation.trace_result_kinds trace_kinds.c CHECK --exit 42
  --err-has "7396 DrawPoint(1, 0, 0, 0x0) = -1 (NAPI_WIN_BAD_HANDLE) [scripted]"
  --err-has "7381 output(\"kinds\") = -2 (ENOENT) [scripted]"
  --err-has "7990 gatemode() = -2 (0xfffffffffffffffe) [scripted]"
  --err-has "2 open(\"/x\", O_RDONLY, 0) = -5 (EIO) [scripted]"
  RUN --trace - --answer 7396=-1 --answer 7381=-2 --answer 7990=-2 --answer 2=-5)
add_test(NAME foundation.trace_json COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/trace_json.py
  ${RUN} ${img_foundation_gate_mode_IMAGE})
