# Objects are named <source>.o.
set(CMAKE_C_OUTPUT_EXTENSION .o)
