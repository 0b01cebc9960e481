# Moves a finished outside build (STAGE) into the cache (DIR) in one rename.
# The check and the rename hold a lock beside DIR, so two builds of the same
# inputs finishing together keep one finished folder and never remove it
# under the other.
file(TOUCH ${STAGE}/.complete)
file(LOCK ${DIR}.lock GUARD PROCESS TIMEOUT 600 RESULT_VARIABLE locked)
if(NOT locked EQUAL 0)
  message(FATAL_ERROR "${DIR}.lock: ${locked}; remove the lock file if no build is running")
endif()
if(EXISTS ${DIR}/.complete)
  file(REMOVE_RECURSE ${STAGE})
else()
  file(REMOVE_RECURSE ${DIR})
  file(RENAME ${STAGE} ${DIR})
endif()
file(LOCK ${DIR}.lock RELEASE)
