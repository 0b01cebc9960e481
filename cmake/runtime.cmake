# Builds the runtime objects (user/napi/*.cpp) and the outside pieces (outside/)
# with clang 19 for the freestanding x86-64 target.

# The objects' debugging information names their sources under
# /norvane-kit/src, not this machine's folders: the kit ships them in its src/
# (cmake/kit.cmake), norvane-gdb and crash reports put the kit's folder in the
# place of /norvane-kit. Of the maps that match, clang takes the last: the
# build folder (the compile's own folder, inside the source folder) last.
set(KIT_SOURCE_PREFIX /norvane-kit/src)
set(KIT_SOURCE_MAP -fdebug-prefix-map=${CMAKE_SOURCE_DIR}=${KIT_SOURCE_PREFIX}
  -fdebug-prefix-map=${CMAKE_BINARY_DIR}=${KIT_SOURCE_PREFIX})
set(RT_CLANG ${LLVM_BIN}/clang++)
set(RT_AR ${LLVM_BIN}/llvm-ar)
set(RT_FLAGS
  --target=x86_64-unknown-elf -ffreestanding -fno-builtin -nostdinc
  -fno-stack-protector -fno-exceptions -fshort-wchar -mstackrealign
  -O2 -g -std=c++17 -Wall -Wextra -Wno-unused-parameter
  -DNORVANE_STACK_GUARD=${STACK_GUARD_VALUE}
  -I${CMAKE_SOURCE_DIR}/user/napi/include -I${CMAKE_SOURCE_DIR}/include -I${CMAKE_SOURCE_DIR}/lib
  ${KIT_SOURCE_MAP})

# rt_object(<source> <output-object>): one freestanding compile, with header dependencies.
function(rt_object src out)
  get_filename_component(dir ${out} DIRECTORY)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${RT_CLANG} ${RT_FLAGS} -MD -MF ${out}.d -c ${src} -o ${out}
    DEPENDS ${src}
    DEPFILE ${out}.d
    COMMENT "runtime object ${out}"
    VERBATIM)
endfunction()

# The system's runtime objects: one per user/napi/*.cpp, named <object>.cpp.o.
file(GLOB RT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/user/napi/*.cpp)
set(RT_OBJECTS "")
foreach(src ${RT_SOURCES})
  get_filename_component(name ${src} NAME)
  set(out ${CMAKE_BINARY_DIR}/rt/${name}.o)
  rt_object(${src} ${out})
  list(APPEND RT_OBJECTS ${out})
endforeach()

# The outside pieces: the allocator archive (allocator, C runtime symbols,
# C++ support) and the window start object.
file(GLOB OUTSIDE_ARCHIVE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/outside/lib/*.cpp)
set(OUTSIDE_ARCHIVE_OBJECTS "")
foreach(src ${OUTSIDE_ARCHIVE_SOURCES})
  get_filename_component(name ${src} NAME)
  set(out ${CMAKE_BINARY_DIR}/outside/${name}.o)
  rt_object(${src} ${out})
  list(APPEND OUTSIDE_ARCHIVE_OBJECTS ${out})
endforeach()
set(ALLOC_ARCHIVE ${CMAKE_BINARY_DIR}/outside/liballoc-x86_64.a)
add_custom_command(OUTPUT ${ALLOC_ARCHIVE}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${ALLOC_ARCHIVE}
  COMMAND ${RT_AR} rcs ${ALLOC_ARCHIVE} ${OUTSIDE_ARCHIVE_OBJECTS}
  DEPENDS ${OUTSIDE_ARCHIVE_OBJECTS}
  COMMENT "allocator archive"
  VERBATIM)
set(WIN_START_OBJECT ${CMAKE_BINARY_DIR}/outside/start.cpp.o)
rt_object(${CMAKE_SOURCE_DIR}/outside/start.cpp ${WIN_START_OBJECT})
