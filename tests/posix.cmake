# The POSIX layer and its services in norvane-run.
# posix.marshal_*: what each wrapper passes (raw trace) and makes of scripted
# results. posix.readdir: the directory reader on hand-filled buffers.
# posix.files, posix.pty, posix.escape: real behaviour in a scratch root.
set(RUN $<TARGET_FILE:norvane-run>)
set(POSIX_DIR ${CMAKE_CURRENT_SOURCE_DIR}/posix)
foreach(t marshal readdir)
  kit_image(img_posix_${t} ${GUEST_DIR}/posix_${t}.c)
endforeach()
foreach(t files pty escape)
  kit_image(img_posix_${t} ${GUEST_DIR}/posix_${t}.cpp)
endforeach()

set(RAW --trace - --trace-format raw)
add_test(NAME posix.marshal_files COMMAND python3 ${POSIX_DIR}/trace_match.py -- ${RUN} ${RAW}
  --answer 2=3,-13,-4096,4,6,-2,6,7,-2,8 --answer 257=5 --answer 4=0 --answer 6=-2 --answer 5=-9
  --answer 262=0 --answer 83=0 --answer 258=-17 --answer 90=0 --answer 91=0 --answer 77=0,-27,0
  --answer 3=-5 --answer 16=0,-25,0 --answer 78=48,0 --answer 7=1 --answer 23=1 --answer 270=2
  --answer 19=0x80000001,0x100000005 --answer 20=-9
  ${img_posix_marshal_IMAGE} files)
add_test(NAME posix.marshal_memory COMMAND python3 ${POSIX_DIR}/trace_match.py -- ${RUN} ${RAW}
  --answer 2=5 --answer 9=-12,-12,-4096,0x8000000000000000 --answer 3=-9 --answer 11=-22
  --answer 10=0 --answer 25=0x7000,-22 --answer 27=-12
  ${img_posix_marshal_IMAGE} memory)
add_test(NAME posix.readdir COMMAND python3 ${EXPECT} --out "ok\\n"
  -- ${RUN} --answer 78=48,0,5000,-5 ${img_posix_readdir_IMAGE})

set(SCRATCH python3 ${POSIX_DIR}/scratch.py)
add_test(NAME posix.files COMMAND ${SCRATCH}
  --expect made.txt=640,5 --expect fixture.bin=644,1234 --expect sub=755,- --expect sub/inner=700,-
  --expect sub/inner/deep=750,- --expect sub/new.txt=600,0
  -- ${RUN} --root {root} ${img_posix_files_IMAGE} {fixture-stat})
add_test(NAME posix.pty COMMAND ${SCRATCH} -- ${RUN} --root {root} ${img_posix_pty_IMAGE} {host-pts})
add_test(NAME posix.escape COMMAND ${SCRATCH} --stdin-parent --expect escaped.txt=600,0
  -- ${RUN} --root {root} ${img_posix_escape_IMAGE})
add_test(NAME posix.bad_root COMMAND python3 ${EXPECT} --exit 1 --err-has "root folder /nonexistent-root"
  -- ${RUN} --root /nonexistent-root ${img_posix_escape_IMAGE})
