# The POSIX layer and its services in norvane-run.
# posix.marshal_*: the marshal table of the wrappers (marshal.c), the kernel's
# results scripted by the .answers files. posix.readdir: the directory reader
# on hand-filled buffers. posix.files, posix.pty, posix.escape: real behaviour
# in a scratch root.
set(POSIX_DIR ${CMAKE_CURRENT_LIST_DIR})
set(RAW --trace - --trace-format raw)
foreach(part files memory)
  guest_test(posix.marshal_${part} marshal.c WITH python3 ${TRACE_MATCH}
    CHECK --answers ${POSIX_DIR}/marshal_${part}.answers RUN ${RAW} ARGS ${part})
endforeach()
guest_test(posix.readdir readdir.c CHECK --out "ok\\n" RUN --answer 78=48,0,5000,-5)

set(SCRATCH python3 ${POSIX_DIR}/scratch.py)
guest_test(posix.files files.cpp WITH ${SCRATCH}
  CHECK --expect made.txt=640,5 --expect fixture.bin=644,1234 --expect sub=755,- --expect sub/inner=700,-
  --expect sub/inner/deep=750,- --expect sub/new.txt=600,0
  RUN --root {root} ARGS {fixture-stat})
guest_test(posix.pty pty.cpp WITH ${SCRATCH} RUN --root {root} ARGS {host-pts})
guest_test(posix.escape escape.cpp WITH ${SCRATCH} CHECK --stdin-parent --expect escaped.txt=600,0 RUN --root {root})
guest_test(posix.bad_root escape.cpp CHECK --exit 1 --err-has "root folder /nonexistent-root"
  RUN --root /nonexistent-root)
