# Moves a finished outside build (STAGE) into the cache (DIR) in one rename.
file(TOUCH ${STAGE}/.complete)
if(EXISTS ${DIR}/.complete)
  file(REMOVE_RECURSE ${STAGE})
else()
  file(REMOVE_RECURSE ${DIR})
  file(RENAME ${STAGE} ${DIR})
endif()
