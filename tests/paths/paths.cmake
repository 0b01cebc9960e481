# Paths too deep for the host to name: the *at calls work from a descriptor.
guest_test(paths.deep deep.c WITH python3 ${CMAKE_CURRENT_LIST_DIR}/../posix/scratch.py RUN --root {root})
