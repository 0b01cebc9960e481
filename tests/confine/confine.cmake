# The confinement: hostile programs (confine_*.c here) attack the host from
# the main thread, a forked child, an execed image and a window message
# processor; hostile.py checks the host afterwards. Each attack runs as root
# (confine.<attack>, skipped for another user) and as an unprivileged user
# (confine.<attack>_user).

# The attack images carry code in a .fartext section placed at 0x100000000, so
# their segments cross a 4 GiB line: compiled as the kit's driver compiles and
# linked as it links, with that section's place added (the driver takes no
# linker options).
function(confine_far_image name src)
  cmake_parse_arguments(K "GUI" "" "" ${ARGN})
  set(kind tui)
  set(start ./obj-tui/termentry.cpp.o)
  if(K_GUI)
    set(kind gui)
    set(start ./obj-gui/start.cpp.o)
  endif()
  set(img ${CMAKE_CURRENT_BINARY_DIR}/${name}.elf)
  add_custom_command(OUTPUT ${img}
    COMMAND ${LLVM_BIN}/clang --target=x86_64-unknown-elf -Wall -ffreestanding -fno-builtin -m64 -std=c11
            -fno-stack-protector -fno-exceptions -fshort-wchar -nostdinc -I ./include
            -Wno-writable-strings -D __NORVANE_OS__ -c ${src} -o ${img}.o
    COMMAND sh -c "${LLVM_BIN}/ld.lld -m elf_x86_64 -Ttext=0x200000 -T ${CMAKE_CURRENT_LIST_DIR}/far.ld $(find ./obj-${kind} -name '*.o' ! -name termentry.cpp.o ! -name start.cpp.o | LC_ALL=C sort) ./obj-${kind}/liballoc-x86_64.a ${start} ${img}.o -o ${img}"
    WORKING_DIRECTORY ${KIT_DIR}
    DEPENDS ${src} ${CMAKE_CURRENT_LIST_DIR}/confine_attacks.h kit ${KIT_FILES} ${KIT_OUTPUTS}
    COMMENT "kit image ${name} (above 4 GiB too)"
    JOB_POOL kit_driver
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${img})
  set(${name}_IMAGE ${img} PARENT_SCOPE)
endfunction()

confine_far_image(img_confine_attack ${CMAKE_CURRENT_LIST_DIR}/confine_attack.c)
confine_far_image(img_confine_window ${CMAKE_CURRENT_LIST_DIR}/confine_window.c GUI)
# Every attack also on the kernels users have, as norvane-run's testing
# switches make it act: Landlock of ABI 1, 2 and 4 (no signal scoping: the
# broker checks signals), and (for the user) no user namespace at all. What a
# mode cannot give is allowed by name (NORVANE_RUN_ALLOW_WEAKER), announced
# by a warning: /proc without a PID namespace of the run's (no user namespace).
set(HOSTILE python3 ${CMAKE_CURRENT_LIST_DIR}/hostile.py --cc ${CMAKE_C_COMPILER})
set(MODE_ "")
set(MODE_abi1 NORVANE_TEST_LANDLOCK_ABI=1)
set(MODE_abi2 NORVANE_TEST_LANDLOCK_ABI=2)
set(MODE_abi4 NORVANE_TEST_LANDLOCK_ABI=4)
set(MODE_nouserns NORVANE_TEST_NO_USERNS=1 NORVANE_RUN_ALLOW_WEAKER=proc)
foreach(mode "" abi1 abi2 abi4 nouserns)
  set(suffix "")
  if(mode)
    set(suffix "_${mode}")
  endif()
  foreach(attack raw plt far preload ptmx channels)
    if(NOT mode MATCHES "nouserns")  # root needs no user namespace
      add_test(NAME confine.${attack}${suffix} COMMAND ${CMAKE_COMMAND} -E env ${MODE_${mode}} ${HOSTILE}
        ${RUN} ${img_confine_attack_IMAGE} ${img_confine_window_IMAGE} ${attack})
      set_tests_properties(confine.${attack}${suffix} PROPERTIES SKIP_RETURN_CODE 77)
    endif()
    add_test(NAME confine.${attack}_user${suffix} COMMAND ${CMAKE_COMMAND} -E env ${MODE_${mode}}
      ${HOSTILE} --user ${RUN} ${img_confine_attack_IMAGE} ${img_confine_window_IMAGE} ${attack})
  endforeach()
endforeach()
# The channels attack without the confinement: each channel gets through.
add_test(NAME confine.channels_unconfined COMMAND ${HOSTILE} --unconfined
  ${RUN} ${img_confine_attack_IMAGE} ${img_confine_window_IMAGE} channels)
set_tests_properties(confine.channels_unconfined PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME confine.channels_unconfined_user COMMAND ${HOSTILE} --unconfined --user
  ${RUN} ${img_confine_attack_IMAGE} ${img_confine_window_IMAGE} channels)

# The caps, as root and as an unprivileged user: the program gets ENOMEM (no
# memory), EAGAIN (no process) and EMFILE at its cap; processor time ends the
# run with status 152 and a message.
guest_image(img_confine_caps confine_caps.c)
set(AS_USER python3 ${CMAKE_CURRENT_LIST_DIR}/as_user.py)
foreach(who root user)
  set(CAP IMAGE img_confine_caps WITH ${AS_USER} ${who} -- python3 ${EXPECT})
  guest_test(confine.cap_memory_${who} confine_caps.c ${CAP} CHECK --out "memory refused\\n"
    RUN --mem 512M ARGS memory)
  guest_test(confine.cap_processes_${who} confine_caps.c ${CAP} CHECK --out "processes refused: EAGAIN\\n"
    RUN --procs 8 ARGS processes)
  guest_test(confine.cap_files_${who} confine_caps.c ${CAP} CHECK --out "files refused: EMFILE\\n"
    RUN --files 64 ARGS files)
  guest_test(confine.cap_cpu_${who} confine_caps.c ${CAP} CHECK --exit 152
    --err-count "used up its processor time=1" --err-has "used up its processor time (--cpu 1)" RUN --cpu 1 ARGS cpu)
  set_tests_properties(confine.cap_memory_${who} confine.cap_processes_${who} confine.cap_files_${who}
    confine.cap_cpu_${who} PROPERTIES SKIP_RETURN_CODE 77)
endforeach()
# A kernel without a mechanism (Landlock: calls 444-446; namespaces: 272):
# refused with one line naming it, unless --unconfined, which warns.
set(WITHOUT python3 ${CMAKE_CURRENT_LIST_DIR}/without.py)
guest_test(confine.without_landlock confine_caps.c IMAGE img_confine_caps WITH ${WITHOUT} 444,445,446 -- python3 ${EXPECT}
  CHECK --exit 1 --err-has "cannot confine the program: Landlock is not available" ARGS files)
guest_test(confine.without_namespaces confine_caps.c IMAGE img_confine_caps WITH ${WITHOUT} 272 -- python3 ${EXPECT}
  CHECK --exit 1 --err-has "cannot confine the program: no " RUN --procs 0 ARGS files)
guest_test(confine.unconfined_warns confine_caps.c IMAGE img_confine_caps WITH ${WITHOUT} 444,445,446,272 -- python3 ${EXPECT}
  CHECK --out "files refused: EMFILE\\n" --err-has "warning: --unconfined" RUN --unconfined --files 64 ARGS files)

# The root folder's files: the default root (the current folder) is read-only
# to the program, a root named with --root and a --write folder are not; in
# every kernel mode, as root and as an unprivileged user.
guest_image(img_confine_root confine_root.c)
add_test(NAME confine.root_files COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/root_test.py ${RUN} ${img_confine_root_IMAGE})
set_tests_properties(confine.root_files PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME confine.root_files_user COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/root_test.py --user ${RUN}
  ${img_confine_root_IMAGE})
