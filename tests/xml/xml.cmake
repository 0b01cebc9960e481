# The XML reader. xml.parse: the shipped object under norvane-run (document
# table, public calls, deep nesting). xml.parse_counted: the same program and
# the runtime object's source built for the host with a counting allocator
# (every row leaves nothing allocated, exact block sizes, failure at every
# allocation of a real document). xml.fuzz: a libFuzzer target over the same
# implementation, run briefly.
set(XML_DIR ${CMAKE_CURRENT_LIST_DIR})
guest_test(xml.parse parse.c CHECK --out "ok\\n" --timeout 300)
# The same table with the program's own counting allocator, which wins over the
# archive's: the shipped object frees everything on every failure.
guest_test(xml.parse_counted_shipped parse.c IMAGE img_xml_parse_counted FLAGS -DXML_COUNTING
  CHECK --out "ok\\n" --timeout 300)
# Result texts and the decoding of entities and character references.
guest_test(xml.decode decode.c CHECK --out "ok\\n")

set(XML_HOST_FLAGS -g -O1 -fsanitize=address,undefined -fno-sanitize-recover=all
  -I${XML_DIR}/host -idirafter ${CMAKE_SOURCE_DIR}/user/napi/include
  -I${CMAKE_SOURCE_DIR}/include -I${CMAKE_SOURCE_DIR}/lib)
set(XML_COUNTED ${CMAKE_CURRENT_BINARY_DIR}/xml_parse_counted.run)
add_custom_command(OUTPUT ${XML_COUNTED}
  COMMAND ${LLVM_BIN}/clang++ ${XML_HOST_FLAGS} -std=c++17 -c ${CMAKE_SOURCE_DIR}/user/napi/napi_xml.cpp
          -o ${XML_COUNTED}.reader.o
  COMMAND ${LLVM_BIN}/clang ${XML_HOST_FLAGS} -std=c11 -DXML_COUNTING -c ${XML_DIR}/parse.c
          -o ${XML_COUNTED}.test.o
  COMMAND ${LLVM_BIN}/clang++ -fsanitize=address,undefined ${XML_COUNTED}.reader.o ${XML_COUNTED}.test.o
          -o ${XML_COUNTED}
  DEPENDS ${XML_DIR}/parse.c ${COMMON_DIR}/check.h ${XML_DIR}/host/liballoc/alloc.h
          ${XML_DIR}/host/sysgate.h ${CMAKE_SOURCE_DIR}/user/napi/napi_xml.cpp
          ${CMAKE_SOURCE_DIR}/lib/napi_xml_impl.h ${CMAKE_SOURCE_DIR}/include/napi_xml.h
  COMMENT "XML counted test (host)"
  VERBATIM)
add_custom_target(xml_parse_counted ALL DEPENDS ${XML_COUNTED})
add_test(NAME xml.parse_counted COMMAND python3 ${EXPECT} --out "ok\\n" --timeout 300 -- ${XML_COUNTED})

set(XML_FUZZ ${CMAKE_CURRENT_BINARY_DIR}/xml_fuzz.run)
add_custom_command(OUTPUT ${XML_FUZZ}
  COMMAND ${LLVM_BIN}/clang++ -std=c++17 -fsanitize=fuzzer ${XML_HOST_FLAGS} ${XML_DIR}/xml_fuzz.cpp
          -o ${XML_FUZZ}
  DEPENDS ${XML_DIR}/xml_fuzz.cpp ${XML_DIR}/host/liballoc/alloc.h
          ${CMAKE_SOURCE_DIR}/lib/napi_xml_impl.h ${CMAKE_SOURCE_DIR}/include/napi_xml.h
  COMMENT "XML fuzz target"
  VERBATIM)
add_custom_target(xml_fuzz_target ALL DEPENDS ${XML_FUZZ})
file(GLOB XML_SEEDS CONFIGURE_DEPENDS ${XML_DIR}/corpus/*.xml)
string(JOIN "," XML_SEED_LIST ${XML_SEEDS})
add_test(NAME xml.fuzz COMMAND ${XML_FUZZ} -runs=200000 -max_len=4096 -dict=${XML_DIR}/xml.dict
  -seed_inputs=${XML_SEED_LIST} -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/xml_fuzz-)

# The example program: a file's tree, and a clear message for a bad file.
set(XML_EXAMPLE ${CMAKE_BINARY_DIR}/examples/example_xmltree.elf)
add_test(NAME xml.example COMMAND python3 ${EXPECT} --cwd ${XML_DIR} --out-file ${XML_DIR}/example.out
  -- ${RUN} ${XML_EXAMPLE} /example.xml)
add_test(NAME xml.example_errors COMMAND python3 ${EXPECT} --cwd ${XML_DIR} --exit 1
  --out-has "xmltree: /mismatch.xml: closing tag names another element"
  -- ${RUN} ${XML_EXAMPLE} /mismatch.xml)
add_test(NAME xml.example_missing COMMAND python3 ${EXPECT} --cwd ${XML_DIR} --exit 1
  --out-has "xmltree: cannot read /none.xml" -- ${RUN} ${XML_EXAMPLE} /none.xml)
