# The outside-build cache's staging folders (cmake/cache.cmake), run with
# cmake -DSOURCE=<repository> -DWORK=<scratch folder> -P: the same inputs in
# the same build folder name the same staging folder (a CMake re-run in the
# middle of a build still finds the folder the running build installs into),
# another build folder names another; two builds finishing together leave
# one finished folder and no staging folder.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/input)
file(WRITE ${WORK}/input/a.txt "a")
set(ENV{NORVANE_CACHE} ${WORK}/cache)
set(failures 0)
# expect(<what> <condition>...): the condition as if() reads it.
macro(expect what)
  if(${ARGN})
  else()
    message(SEND_ERROR "FAIL ${what}")
    math(EXPR failures "${failures} + 1")
  endif()
endmacro()

set(CMAKE_SOURCE_DIR ${SOURCE})
set(CMAKE_BINARY_DIR ${WORK}/build-one)
include(${SOURCE}/cmake/cache.cmake)
norvane_cache_prefix(FIRST thing FILES ${WORK}/input/a.txt VALUES "x")
norvane_cache_prefix(AGAIN thing FILES ${WORK}/input/a.txt VALUES "x")
set(CMAKE_BINARY_DIR ${WORK}/build-two)
norvane_cache_prefix(OTHER thing FILES ${WORK}/input/a.txt VALUES "x")
norvane_cache_prefix(CHANGED thing FILES ${WORK}/input/a.txt VALUES "y")
expect("a re-run names the same staging folder" FIRST_STAGE STREQUAL AGAIN_STAGE)
expect("another build folder stages apart" NOT FIRST_STAGE STREQUAL OTHER_STAGE)
expect("both finish in one folder" FIRST STREQUAL OTHER)
expect("other inputs, another folder" NOT FIRST STREQUAL CHANGED)
expect("nothing finished yet" NOT FIRST_READY)

# Both builds install, then finish at the same moment.
foreach(stage ${FIRST_STAGE} ${OTHER_STAGE})
  file(MAKE_DIRECTORY ${stage}/lib)
  file(WRITE ${stage}/lib/out.a "built")
endforeach()
norvane_cache_commit_command(commit_one ${FIRST_STAGE} ${FIRST})
norvane_cache_commit_command(commit_two ${OTHER_STAGE} ${OTHER})
execute_process(COMMAND ${commit_one} COMMAND ${commit_two} RESULTS_VARIABLE results)
string(REPLACE ";" "," results "${results}")
expect("both commits succeed" results STREQUAL "0,0")
expect("the finished folder is whole" EXISTS ${FIRST}/.complete AND EXISTS ${FIRST}/lib/out.a)
expect("no staging folder is left" NOT EXISTS ${FIRST_STAGE} AND NOT EXISTS ${OTHER_STAGE})
set(CMAKE_BINARY_DIR ${WORK}/build-three)
norvane_cache_prefix(LATER thing FILES ${WORK}/input/a.txt VALUES "x")
expect("a later configure finds it finished" LATER_READY)

file(REMOVE_RECURSE ${WORK})
if(failures EQUAL 0)
  message("cache staging: ok")
endif()
