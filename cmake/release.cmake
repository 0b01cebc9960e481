# The release archives, made with `cmake --build build --target package`
# (CPack) into build/release:
#   norvane-kit-<version>-linux-x86_64.tar.gz   the Linux kit: drivers,
#       norvane-run, norvane-run-window, norvane-gdb, headers, runtime objects, toolchain files,
#       examples, docs and licence notes
#   norvane-kit-<version>-windows-x86_64.zip    the Windows drivers and the
#       standard environment's commands (.exe), headers, runtime objects, the
#       standard environment, toolchain files, examples, docs and the licences
#       of the MinGW-w64 runtime linked into the programs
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
# objects, the standard environment, toolchain files, sources, and any folder
# the kit gains later); images and the driver's scratch folder stay out.
foreach(component linux windows)
  set(leave_out PATTERN bin EXCLUDE PATTERN trelk-temp-out EXCLUDE PATTERN *.elf EXCLUDE)
  install(DIRECTORY ${KIT_DIR}/ DESTINATION . COMPONENT ${component} ${leave_out})
  # The user's README (install, first program, CMake, where to read on), not the repository's.
  install(FILES ${CMAKE_SOURCE_DIR}/docs/kit/README-${component}.md DESTINATION . RENAME README.md
    COMPONENT ${component})
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION docs COMPONENT ${component} PATTERN kit EXCLUDE)
  install(FILES ${CMAKE_SOURCE_DIR}/examples/hello.cpp DESTINATION examples COMPONENT ${component})
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/project DESTINATION examples COMPONENT ${component})
  # The standard C and C++ environment (kit/stdc, the same in both) and the
  # licences of the C library and the C++ headers it ships.
  if(STDC_ENABLED)
    install_licences(${component} newlib-source libc++-19-dev)
  endif()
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
endif()
install(PROGRAMS ${LINUX_PROGRAMS} DESTINATION bin COMPONENT linux)
# Manual pages made from the commands' --help (cmake/manpage.py), and bash
# completion: in the kit's share/, linked into the system's folders by the
# Debian package.
set(MAN_PAGES "")
foreach(program norvane-run trelk-c-tui trelk-c-gui trelk-cpp-tui trelk-cpp-gui)
  if(TARGET ${program})
    set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
    add_custom_command(OUTPUT ${page}
      COMMAND python3 ${CMAKE_SOURCE_DIR}/cmake/manpage.py $<TARGET_FILE:${program}> ${program} ${NORVANE_KIT_VERSION} ${page}
      DEPENDS ${program} ${CMAKE_SOURCE_DIR}/cmake/manpage.py
      COMMENT "manual page ${program}.1" VERBATIM)
    list(APPEND MAN_PAGES ${page})
  endif()
endforeach()
add_custom_target(man-pages ALL DEPENDS ${MAN_PAGES})
install(FILES ${MAN_PAGES} DESTINATION share/man/man1 COMPONENT linux)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/norvane-run.bash DESTINATION share/bash-completion/completions
  RENAME norvane-run COMPONENT linux)

# Windows: the drivers as .exe, with the licences of the MinGW-w64 runtime and
# of GCC's support library that -static links into them, from their packages.
if(TARGET trelk-windows)
  foreach(variant ${RELEASE_DRIVERS})
    install(PROGRAMS ${KIT_DIR}/bin/windows/trelk-${variant}.exe DESTINATION bin COMPONENT windows)
  endforeach()
  if(STDC_ENABLED)
    install(PROGRAMS ${STD_WINDOWS_CC} ${STD_WINDOWS_CXX} DESTINATION bin COMPONENT windows)
  endif()
  install_licences(windows mingw-w64-common gcc-mingw-w64-base)
endif()

set(CPACK_PACKAGE_NAME norvane-kit)
set(CPACK_PACKAGE_VENDOR Omberlin)
set(CPACK_PACKAGE_VERSION ${NORVANE_KIT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Norvane application kit")
set(CPACK_GENERATOR TGZ ZIP DEB)
# The Debian package: the Linux kit in /opt/norvane-kit, the commands that run
# from any folder on PATH, manual pages and completion linked into the system's
# folders (cmake/deb/postinst, prerm); its dependencies those of docs/release.md.
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Omberlin <kit@omberlin.example>")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Kept in step with the install line of docs/release.md (release.deps checks
# it): the libraries norvane-run-window needs or opens, the fonts its text code
# looks for, the LLVM tools; the fonts for other scripts are recommended, the
# build tools and the debugger suggested.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1, libstb0, libpng16-16, libturbojpeg0, libgif7, \
librsvg2-2, libcairo2, libglib2.0-0, libsdl2-2.0-0, libfreetype6, libharfbuzz0b, libfontconfig1, libfribidi0, \
fonts-dejavu-core, fonts-font-awesome, clang-19, lld-19, llvm-19")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei, fonts-lohit-deva, fonts-noto-color-emoji")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cmake, ninja-build, gdb")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/cmake/deb/postinst ${CMAKE_SOURCE_DIR}/cmake/deb/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/release)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/release-generator.cmake)
include(CPack)
