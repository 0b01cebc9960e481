# The C library core and the format engine: table tests of the shipped rtcore
# and charclass objects, linked by the kit and run under norvane-run. -Werror
# also holds the standard headers to compiling cleanly in C11 and C++11.
foreach(t rtcore_string rtcore_number rtcore_format)
  kit_image(img_${t} ${GUEST_DIR}/${t}.c FLAGS -Werror)
endforeach()
kit_image(img_rtcore_writer ${GUEST_DIR}/rtcore_writer.cpp FLAGS -Werror)

foreach(t string number format writer)
  add_test(NAME rtcore.${t} COMMAND python3 ${EXPECT} --out "ok\\n"
    -- $<TARGET_FILE:norvane-run> ${img_rtcore_${t}_IMAGE})
endforeach()
