# Objects are named <source>.o.
set(CMAKE_CXX_OUTPUT_EXTENSION .o)
