# The game doomgeneric (GPL-2.0) as the proof of the window path: its portable
# source from the porting corpus, unchanged, with our platform file
# doom_platform.c, built with trelk-std-cc --window and natively with the
# host's compiler; the game data from Debian's freedoom package. Left out
# when either is missing.
if(NOT STDC_ENABLED)
  return()
endif()
set(DOOM_DIR ${CMAKE_CURRENT_LIST_DIR})
set(DOOM_SRC ${CMAKE_SOURCE_DIR}/../shared/corpus/doomgeneric/doomgeneric)
if(NOT EXISTS ${DOOM_SRC})
  set(DOOM_SRC /work/shared/corpus/doomgeneric/doomgeneric)
endif()
find_file(DOOM_WAD freedoom1.wad PATHS /usr/share/games/doom NO_DEFAULT_PATH)
if(NOT EXISTS ${DOOM_SRC}/doomgeneric.c OR NOT DOOM_WAD)
  message(WARNING "doomgeneric or freedoom1.wad not found: the doom tests are left out (scripts/setup.sh)")
  return()
endif()

# The game's sources: all but the other platforms' files and their sound and music.
file(GLOB DOOM_SOURCES ${DOOM_SRC}/*.c)
list(FILTER DOOM_SOURCES EXCLUDE REGEX "/(doomgeneric_[a-z]+|i_allegro[a-z]+|i_sdl[a-z]+|gusconf|icon|mus2mid)\\.c$")
list(APPEND DOOM_SOURCES ${DOOM_DIR}/doom_platform.c)
set(DOOM_FLAGS -O2 -w -DNORMALUNIX -DLINUX -D_DEFAULT_SOURCE -I${DOOM_SRC})

set(DOOM_IMAGE ${CMAKE_CURRENT_BINARY_DIR}/doom.elf)
add_custom_command(OUTPUT ${DOOM_IMAGE}
  COMMAND ${CMAKE_COMMAND} -E env ${KIT_ENV} ${KIT_DIR}/bin/trelk-std-cc --window ${DOOM_FLAGS} ${DOOM_SOURCES}
          -o ${DOOM_IMAGE}
  DEPENDS ${DOOM_SOURCES} stdc ${STD_FILES}
  COMMENT "doomgeneric for Norvane"
  VERBATIM)
add_custom_target(doom_image ALL DEPENDS ${DOOM_IMAGE})
add_executable(native_doom ${DOOM_SOURCES})
target_compile_options(native_doom PRIVATE ${DOOM_FLAGS})
target_link_libraries(native_doom PRIVATE m)

# doom.timedemo: the timed demo through the window path, headless, runs to its
# end; doom.frame: the window's picture at game tic 300 of the demo equals the
# native build's frame of that tic; doom.keys: scripted keys open the menu
# and start a game (doom-keys.txt), with screenshots of the menu and the game;
# doom.display: live with --display on a private Xvfb, real keys start a game
# (live.png: what the X window showed).
foreach(check timedemo frame keys display)
  add_test(NAME doom.${check} COMMAND python3 ${DOOM_DIR}/doom.py ${check} --run ${RUN} --image ${DOOM_IMAGE}
    --native $<TARGET_FILE:native_doom> --wad ${DOOM_WAD} --keys ${DOOM_DIR}/doom-keys.txt)
endforeach()
set_tests_properties(doom.display PROPERTIES RESOURCE_LOCK xvfb)
