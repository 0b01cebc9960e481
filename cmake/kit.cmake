# Assembles the kit at build/kit: bin/, include/, obj-tui/, obj-gui/, cmake/,
# src/ (the runtime's sources, for debuggers).

file(GLOB_RECURSE KIT_HEADERS CONFIGURE_DEPENDS
  RELATIVE ${CMAKE_SOURCE_DIR}/user/napi/include ${CMAKE_SOURCE_DIR}/user/napi/include/*.h)
set(KIT_OUTPUTS "")
foreach(h ${KIT_HEADERS})
  set(out ${KIT_DIR}/include/${h})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/user/napi/include/${h} ${out}
    DEPENDS ${CMAKE_SOURCE_DIR}/user/napi/include/${h} VERBATIM)
  list(APPEND KIT_OUTPUTS ${out})
endforeach()
file(GLOB TOP_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/include/*.h)
foreach(h ${TOP_HEADERS})
  get_filename_component(name ${h} NAME)
  set(out ${KIT_DIR}/include/${name})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${h} ${out} DEPENDS ${h} VERBATIM)
  list(APPEND KIT_OUTPUTS ${out})
endforeach()

# The toolchain files (kit/cmake) and the debugger command (kit/bin).
file(GLOB_RECURSE KIT_TOOLCHAIN_FILES CONFIGURE_DEPENDS
  RELATIVE ${CMAKE_SOURCE_DIR}/cmake/toolchain ${CMAKE_SOURCE_DIR}/cmake/toolchain/*.cmake)
set(KIT_SOURCE_FILES "")
foreach(f ${KIT_TOOLCHAIN_FILES})
  list(APPEND KIT_SOURCE_FILES cmake/toolchain/${f} cmake/${f})
endforeach()
list(APPEND KIT_SOURCE_FILES kernel/norvane-gdb bin/norvane-gdb)
# The sources of the runtime objects, the allocator archive, the start objects
# and the standard environment's system layer, at the paths their debugging
# information names (src/, see KIT_SOURCE_MAP in cmake/runtime.cmake).
file(GLOB_RECURSE KIT_RUNTIME_SOURCES CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}
  ${CMAKE_SOURCE_DIR}/user/napi/*.cpp ${CMAKE_SOURCE_DIR}/user/napi/*.h
  ${CMAKE_SOURCE_DIR}/outside/*.cpp ${CMAKE_SOURCE_DIR}/outside/*.c ${CMAKE_SOURCE_DIR}/outside/*.h
  ${CMAKE_SOURCE_DIR}/include/*.h ${CMAKE_SOURCE_DIR}/lib/*.h)
list(FILTER KIT_RUNTIME_SOURCES EXCLUDE REGEX "trelk-std-windows")  # a Windows program, not the runtime
foreach(f ${KIT_RUNTIME_SOURCES})
  list(APPEND KIT_SOURCE_FILES ${f} src/${f})
endforeach()
while(KIT_SOURCE_FILES)
  list(POP_FRONT KIT_SOURCE_FILES src dst)
  add_custom_command(OUTPUT ${KIT_DIR}/${dst}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/${src} ${KIT_DIR}/${dst}
    DEPENDS ${CMAKE_SOURCE_DIR}/${src} VERBATIM)
  list(APPEND KIT_OUTPUTS ${KIT_DIR}/${dst})
endwhile()

# kit_copy(<file> <folder> [<folder>...]): copy one built file into kit folders.
function(kit_copy file)
  get_filename_component(name ${file} NAME)
  foreach(folder ${ARGN})
    set(out ${KIT_DIR}/${folder}/${name})
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} ${out} DEPENDS ${file} VERBATIM)
    set_property(GLOBAL APPEND PROPERTY KIT_FILES ${out})
  endforeach()
endfunction()

foreach(obj ${RT_OBJECTS})
  get_filename_component(name ${obj} NAME)
  if(name STREQUAL "termentry.cpp.o")
    kit_copy(${obj} obj-tui)
  else()
    kit_copy(${obj} obj-tui obj-gui)
  endif()
endforeach()
kit_copy(${ALLOC_ARCHIVE} obj-tui obj-gui)
kit_copy(${WIN_START_OBJECT} obj-gui)
get_property(KIT_FILES GLOBAL PROPERTY KIT_FILES)
add_custom_target(kit ALL DEPENDS ${KIT_OUTPUTS} ${KIT_FILES})
# The whole kit: its programs too, so that `ninja kit` is all a user needs.
foreach(program norvane-run trelk-c-tui trelk-c-gui trelk-cpp-tui trelk-cpp-gui trelk-windows)
  if(TARGET ${program})
    add_dependencies(kit ${program})
  endif()
endforeach()

set(KIT_ENV PATH=${LLVM_BIN}:$ENV{PATH})
# The driver works in the fixed folder trelk-temp-out of the kit: one build at a time.
set_property(GLOBAL APPEND PROPERTY JOB_POOLS kit_driver=1)

# kit_image(<name> <source> [GUI]): builds an image from one source with the kit,
# exactly as a user would: the driver run inside build/kit. Defines target <name>
# and sets <name>_IMAGE in the caller to the image's path.
function(kit_image name src)
  cmake_parse_arguments(K "GUI" "" "FLAGS" ${ARGN})
  get_filename_component(ext ${src} EXT)
  if(ext STREQUAL ".c")
    set(lang c)
  else()
    set(lang cpp)
  endif()
  if(K_GUI)
    set(kind gui)
  else()
    set(kind tui)
  endif()
  set(img ${CMAKE_CURRENT_BINARY_DIR}/${name}.elf)
  set(driver ${KIT_DIR}/bin/trelk-${lang}-${kind})
  add_custom_command(OUTPUT ${img}
    COMMAND ${CMAKE_COMMAND} -E env ${KIT_ENV} ${driver} ${K_FLAGS} ${src} -o ${img}
    WORKING_DIRECTORY ${KIT_DIR}
    DEPENDS ${src} kit trelk-${lang}-${kind} ${KIT_FILES} ${KIT_OUTPUTS}
    COMMENT "kit image ${name}"
    JOB_POOL kit_driver
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${img})
  set(${name}_IMAGE ${img} PARENT_SCOPE)
endfunction()
