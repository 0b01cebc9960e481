# The native window interface and norvane-run's window system.
set(WIN_DIR ${CMAKE_CURRENT_LIST_DIR})

# windows.marshal: the marshal table of every window function (marshal.c).
guest_test(windows.marshal marshal.c GUI WITH python3 ${TRACE_MATCH}
  CHECK --answers ${WIN_DIR}/marshal.answers RUN --trace - --trace-format raw)
guest_test(windows.draw draw.c GUI CHECK --out "ok\\n" RUN --root ${WIN_DIR})

# Scripted input reaches the processor: buttons by CRLid, menu entries, keys, close.
guest_test(windows.events events.c GUI EXPECT events.out RUN --events ${WIN_DIR}/events.txt)
# Headless (the default) and without a script, the window is closed once the program waits.
guest_test(windows.autoclose events.c GUI CHECK --out "create 400x300\\npaint\\nclose\\nmain done\\n")
# Headless, a program that sleeps between the frames it draws keeps its window
# however it sleeps (many short naps, or one long rest); a close still reaches
# it in its naps (close.txt); one that sleeps long without drawing, or sleeps
# between calls that draw nothing (a size query, a refresh of what is shown),
# is taken as waiting for messages and its window is closed.
guest_image(img_windows_sleepers sleepers.c GUI)
foreach(row "frames|drew 60 frames\\n|" "slow|drew 5 frames\\n|" "long|close\\nclosed during the sleep\\n|"
            "idle|close\\nclosed while idle\\n|"
            "frames|close\\nclosed before frame |--events;${WIN_DIR}/close.txt")
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 mode)
  list(GET row 1 out)
  list(SUBLIST row 2 -1 run)
  set(check --out "${out}")
  set(name windows.sleepers_${mode})
  if(run)
    set(check --out-has "${out}")
    set(name ${name}_closed)
  endif()
  add_test(NAME ${name} COMMAND python3 ${EXPECT} ${check} -- ${RUN} ${run} ${img_windows_sleepers_IMAGE} ${mode})
endforeach()
guest_test(windows.events_bad events.c GUI CHECK --exit 1 --err-has "bad-events.txt:2: bad event \"jump 3 4\""
  RUN --events ${WIN_DIR}/bad-events.txt)

# Screenshots at exit and at script lines, and the window options' errors, from a table.
guest_image(img_windows_events events.c GUI)
guest_image(img_windows_shots shots.c GUI)
guest_image(img_windows_react react.c GUI)
add_test(NAME windows.screenshots COMMAND python3 ${WIN_DIR}/shots.py ${RUN} shots=${img_windows_shots_IMAGE}
  events=${img_windows_events_IMAGE} react=${img_windows_react_IMAGE})

# Whole frames through the pixel buffers: rows of every width written and read
# back exactly, clipped at the edges, and what each window shows after whole
# and partial refreshes (frames.py reads the screenshots).
guest_image(img_windows_frames frames.c GUI)
add_test(NAME windows.frames COMMAND python3 ${WIN_DIR}/frames.py ${RUN} ${img_windows_frames_IMAGE})

# Text in every script (scripts.c) checked by its shape in the screenshot:
# widths as drawn, no empty boxes, joined Arabic, right-to-left Hebrew,
# shaped Devanagari, colour emoji (scripts.py; the picture stays as scripts.png).
guest_image(img_windows_scripts scripts.c GUI)
add_test(NAME windows.scripts COMMAND python3 ${WIN_DIR}/scripts.py ${RUN} ${img_windows_scripts_IMAGE})

# The example paint program, driven by its demo input, against its reference
# picture (a small tolerance for anti-aliased text; the same picture is docs/paint.png).
guest_image(img_windows_paint ../../examples/paint.c GUI)
add_test(NAME windows.paint_screenshot COMMAND python3 ${WIN_DIR}/screenshot.py ${WIN_DIR}/paint.png
  -- ${RUN} --events ${CMAKE_SOURCE_DIR}/examples/paint-demo.txt ${img_windows_paint_IMAGE})
# Live with --display on a private Xvfb: the SDL window appears with its title
# and size, shows exactly the program's picture, and goes with the program
# when the window is closed.
add_test(NAME windows.display COMMAND python3 ${WIN_DIR}/xvfb.py "Norvane Paint" 480 360 --match-screen --do close
  -- ${RUN} --display ${img_windows_paint_IMAGE})
# Real input (xdotool): clicks on the two buttons and beside them, a right-button
# menu choice, keys, then the window manager's close request.
add_test(NAME windows.display_input COMMAND python3 ${WIN_DIR}/xvfb.py Events 400 300 --ready 300,200,240,240,255
  --do "click 15 15" --do "click 155 15" --do "click 300 200" --do "rclick 200 150" --do "click 210 160"
  --do "key a" --do "key Return" --do close
  --lines "button 7|button 8|down 300,200|up 300,200|menu 101|key 97|key 13|close|main done"
  -- ${RUN} --display ${img_windows_events_IMAGE})
# One private X server at a time: a server that is shutting down removes its
# socket, which a new one on the same display number may just have made.
set_tests_properties(windows.display windows.display_input PROPERTIES RESOURCE_LOCK xvfb)

# The window's processor and main call at the same time, many times.
guest_image(img_windows_win_threads win_threads.c GUI)
guest_test(windows.threads win_threads.c GUI CHECK --out "moves 8, failures: processor 0, main 0\\n"
  RUN --root ${WIN_DIR} --events ${WIN_DIR}/win_threads.txt)
if(TARGET norvane-run-tsan)
  add_test(NAME windows.threads_tsan COMMAND env TSAN_OPTIONS=halt_on_error=1 python3 ${EXPECT}
    --out "moves 8, failures: processor 0, main 0\\n"
    -- $<TARGET_FILE:norvane-run-tsan> --root ${WIN_DIR} --events ${WIN_DIR}/win_threads.txt ${img_windows_win_threads_IMAGE})
endif()

# Pictures from a table: every format read right, and damaged, cut short or
# oversized pictures answered with their result code through all the calls
# that read pictures. tests/windows/pictures also seeds the decoder's fuzz target.
guest_image(img_windows_pictures pictures.c GUI)
add_test(NAME windows.pictures COMMAND python3 ${WIN_DIR}/pictures.py ${RUN} ${img_windows_pictures_IMAGE}
  ${WIN_DIR}/pictures)

# windows.picture_fuzz: a libFuzzer target over norvane-run's picture decoding
# (the same sources, with AddressSanitizer and UndefinedBehaviorSanitizer, and
# a pixel limit of 1 Mi so that each input stays quick),
# seeded with every supported format and run for 20 seconds;
# scripts/fuzz.sh runs it at length.
set(PIC_SOURCES window/pic_decode.cpp window/pic_bmp.cpp window/pic_pnm.cpp window/pic_png.cpp window/pic_jpeg.cpp
    window/pic_gif.cpp runner/window.cpp)
list(TRANSFORM PIC_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/kernel/)
set(PIC_FUZZ ${CMAKE_CURRENT_BINARY_DIR}/picture_fuzz.run)
add_custom_command(OUTPUT ${PIC_FUZZ}
  COMMAND ${LLVM_BIN}/clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
          -DPICTURE_PIXEL_LIMIT=1048576 -I${CMAKE_SOURCE_DIR}/kernel -idirafter ${CMAKE_SOURCE_DIR}/user/napi/include
          ${WIN_DIR}/picture_fuzz.cpp ${PIC_SOURCES} -ldl -o ${PIC_FUZZ}
  DEPENDS ${WIN_DIR}/picture_fuzz.cpp ${PIC_SOURCES} ${CMAKE_SOURCE_DIR}/kernel/window/pic_decode.h
          ${CMAKE_SOURCE_DIR}/kernel/window/dynload.h ${CMAKE_SOURCE_DIR}/kernel/window/win_core.h
  COMMENT "picture fuzz target"
  VERBATIM)
add_custom_target(picture_fuzz_target ALL DEPENDS ${PIC_FUZZ})
file(GLOB PIC_SEEDS CONFIGURE_DEPENDS ${WIN_DIR}/pictures/* ${WIN_DIR}/*.png ${WIN_DIR}/*.bmp)
string(JOIN "," PIC_SEED_LIST ${PIC_SEEDS})
add_test(NAME windows.picture_fuzz COMMAND ${PIC_FUZZ} -max_total_time=20 -max_len=8192 -timeout=10
  -rss_limit_mb=2048 -seed_inputs=${PIC_SEED_LIST} -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/picture_fuzz-)

# The run's window pixels are limited: 64 windows of the largest size are
# asked for; those past the limit answer NAPI_WIN_NO_MEMORY and the run goes on.
# hold.txt keeps the windows open headless however slowly the large ones are made.
# A window keeps two copies of its pixels when something can look at what it
# shows (here a screenshot line of the script, never reached), else one.
guest_test(windows.memory memory.c GUI CHECK --out "ok\\n" --timeout 300
  RUN --events ${WIN_DIR}/hold.txt --root ${WIN_DIR} ARGS 4)
set(MEMORY_SEEN ${CMAKE_CURRENT_BINARY_DIR}/memory-seen.txt)
file(WRITE ${MEMORY_SEEN} "wait 600000\nscreenshot ${CMAKE_CURRENT_BINARY_DIR}/memory-seen.png\n")
guest_test(windows.memory_seen memory.c GUI IMAGE img_windows_memory CHECK --out "ok\\n" --timeout 300
  RUN --events ${MEMORY_SEEN} --root ${WIN_DIR} ARGS 2)
