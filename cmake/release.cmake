# The release archives, made with `cmake --build build --target package`
# (CPack) into build/release:
#   norvane-kit-<version>-linux-x86_64.tar.gz   the Linux kit: drivers,
#       norvane-run, norvane-run-window, norvane-gdb, headers, runtime objects, toolchain files,
#       examples, docs and licence notes
#   norvane-kit-<version>-windows-x86_64.zip    the Windows drivers (.exe),
#       headers, runtime objects, docs and the licences of the MinGW-w64
#       runtime linked into the drivers
# Each archive is one component (linux, windows); cmake/release-generator.cmake
# picks the component of each archive kind.

set(RELEASE_DRIVERS c-tui c-gui cpp-tui cpp-gui)

# The copyright files of Debian packages, as licenses/<package>.txt of one archive.
function(install_licences component)
  foreach(pkg ${ARGN})
    if(EXISTS /usr/share/doc/${pkg}/copyright)
      install(FILES /usr/share/doc/${pkg}/copyright DESTINATION licenses RENAME ${pkg}.txt COMPONENT ${component})
    else()
      message(WARNING "/usr/share/doc/${pkg}/copyright not found: the ${component} archive lacks its licence")
    endif()
  endforeach()
endfunction()

# What both kits share: every folder of build/kit but bin/ (headers, runtime
# objects, and any folder the kit gains later); images and the driver's
# scratch folder stay out. The toolchain files (cmake/) are the Linux kit's.
foreach(component linux windows)
  set(leave_out PATTERN bin EXCLUDE PATTERN trelk-temp-out EXCLUDE PATTERN *.elf EXCLUDE)
  if(component STREQUAL "windows")
    # The standard environment's commands are shell scripts: Linux only.
    list(APPEND leave_out PATTERN cmake EXCLUDE PATTERN stdc EXCLUDE)
  endif()
  install(DIRECTORY ${KIT_DIR}/ DESTINATION . COMPONENT ${component} ${leave_out})
  install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION . COMPONENT ${component})
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION docs COMPONENT ${component})
endforeach()

# Linux: the drivers, norvane-run and norvane-run-window, the debugger command, toolchain files, examples.
set(LINUX_PROGRAMS ${KIT_DIR}/bin/norvane-run ${KIT_DIR}/bin/norvane-run-window ${KIT_DIR}/bin/norvane-gdb)
if(TARGET trelk-c-tui)
  foreach(variant ${RELEASE_DRIVERS})
    list(APPEND LINUX_PROGRAMS ${KIT_DIR}/bin/trelk-${variant})
  endforeach()
endif()
# The standard C and C++ environment (kit/stdc): its two commands, and the
# licences of the C library and the C++ headers it ships, from their packages.
if(STDC_ENABLED)
  list(APPEND LINUX_PROGRAMS ${KIT_DIR}/bin/trelk-std-cc ${KIT_DIR}/bin/trelk-std-c++)
  install_licences(linux newlib-source libc++-19-dev)
endif()
install(PROGRAMS ${LINUX_PROGRAMS} DESTINATION bin COMPONENT linux)
install(FILES ${CMAKE_SOURCE_DIR}/examples/hello.cpp DESTINATION examples COMPONENT linux)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/project DESTINATION examples COMPONENT linux)

# Windows: the drivers as .exe, with the licences of the MinGW-w64 runtime and
# of GCC's support library that -static links into them, from their packages.
if(TARGET trelk-windows)
  foreach(variant ${RELEASE_DRIVERS})
    install(PROGRAMS ${KIT_DIR}/bin/windows/trelk-${variant}.exe DESTINATION bin COMPONENT windows)
  endforeach()
  install_licences(windows mingw-w64-common gcc-mingw-w64-base)
endif()

set(CPACK_PACKAGE_NAME norvane-kit)
set(CPACK_PACKAGE_VENDOR Omberlin)
set(CPACK_PACKAGE_VERSION ${NORVANE_KIT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Norvane application kit")
set(CPACK_GENERATOR TGZ ZIP)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/release)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/release-generator.cmake)
include(CPack)
