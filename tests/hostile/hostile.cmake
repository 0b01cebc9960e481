# A careless or hostile program against norvane-run's caps, its own memory and
# bad input (hostile_test.py: one table of cases, each named in the output).
guest_image(img_hostile hostile.c)
add_test(NAME hostile.cases COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/hostile_test.py ${RUN} ${img_hostile_IMAGE})
set_tests_properties(hostile.cases PROPERTIES TIMEOUT 300)
