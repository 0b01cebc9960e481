# The release archives and the kit as a user installs it
# (tests/release/release_test.py): release.archives makes both archives with
# cpack and checks what they hold; release.installed unpacks the Linux one
# outside the source tree and builds hello and the example project from it
# (ctest through norvane-run, ccache hits, clangd); release.deps checks the
# list of norvane-run's libraries and their packages.
set(RELEASE_TEST python3 ${CMAKE_CURRENT_LIST_DIR}/release_test.py
  --build ${CMAKE_BINARY_DIR} --source ${CMAKE_SOURCE_DIR} --out ${CMAKE_CURRENT_BINARY_DIR}/release
  --llvm-bin ${LLVM_BIN})
add_test(NAME release.archives COMMAND ${RELEASE_TEST} archives)
set_tests_properties(release.archives PROPERTIES FIXTURES_SETUP release_archives)
add_test(NAME release.installed COMMAND ${RELEASE_TEST} installed)
set_tests_properties(release.installed PROPERTIES FIXTURES_REQUIRED release_archives TIMEOUT 600)
add_test(NAME release.deps COMMAND ${RELEASE_TEST} deps)
# The Debian package installed with apt-get, used and removed (as root only:
# it installs into the system).
execute_process(COMMAND id -u OUTPUT_VARIABLE USER_ID OUTPUT_STRIP_TRAILING_WHITESPACE)
if(USER_ID STREQUAL "0")
  add_test(NAME release.package COMMAND ${RELEASE_TEST} package)
  set_tests_properties(release.package PROPERTIES FIXTURES_REQUIRED release_archives TIMEOUT 900 RESOURCE_LOCK system_packages)
endif()
# main.sh and release.sh on the built tree: quiet, and the archives made.
add_test(NAME release.scripts COMMAND ${RELEASE_TEST} scripts)
set_tests_properties(release.scripts PROPERTIES TIMEOUT 900 RESOURCE_LOCK release_folder)
