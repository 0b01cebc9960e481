# The C library core and the format engine: table tests of the shipped rtcore
# and charclass objects, linked by the kit and run under norvane-run. -Werror
# also holds the standard headers to compiling cleanly in C11 and C++11.
# diff.cpp: fast paths against plain references (string functions at every
# alignment and at a page end, the front-ends against the engine).
foreach(t string.c number.c format.c writer.cpp diff.cpp)
  get_filename_component(name ${t} NAME_WE)
  guest_test(rtcore.${name} ${t} FLAGS -Werror CHECK --out "ok\\n")
endforeach()
