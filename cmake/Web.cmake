# The browser build, with emscripten (included by CMakeLists.txt when EMSCRIPTEN is set):
#   emcmake cmake -S . -B build-web/cmake -DCMAKE_PREFIX_PATH=DEPS -DCMAKE_FIND_ROOT_PATH=DEPS
#                 -DZELVRAND_WEB_FONTS=FONT_DIR -DZELVRAND_WEB_OUTPUT=build-web
# scripts/web.sh does all of that (and builds DEPS, the static SDL2, SDL2_ttf, FreeType and
# Google Benchmark, with scripts/lib/web-deps.sh; FONT_DIR with tools/subset-fonts.sh).
#
# It makes, under ZELVRAND_WEB_OUTPUT:
#   site/             the page: index.html, zelvrand.js, zelvrand.wasm, fonts/ (the two
#                     bundled faces and their licences), touch.js (the touch controls), the web
#                     app manifest with icons/ (the program icon at whole factors) and sw.js
#                     (the service worker that keeps the site for offline play); beside each
#                     file that compresses, FILE.gz and FILE.br; every file a static server
#                     must serve
#   zelvrand-sim.js   the simulator for node (with its .wasm), run from any working folder:
#                     node build-web/zelvrand-sim.js ARGS; it finds its faces in fonts/ beside it
#   bench_tick.js     the tick benchmark for node
#
# The platform is SDL's emscripten port: platform/sdl/ as on the desktop, with the page's own
# parts (platform/web/) where the desktop has platform/desktop/ and platform/linux/: the video
# output paced by the browser's animation frames, the message box as an element over the page,
# the faces from the page's own files, the page's focus, hiding and storage; and POSIX file
# access (platform/posix/) on emscripten's POSIX layer.

set(ZELVRAND_WEB_FONTS "" CACHE PATH "The bundled faces (tools/subset-fonts.sh OUTDIR)")
set(ZELVRAND_WEB_OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/web CACHE PATH
    "Where the site and the node programs go")
if(NOT EXISTS "${ZELVRAND_WEB_FONTS}/ZelvrandSans.ttf" OR
   NOT EXISTS "${ZELVRAND_WEB_FONTS}/ZelvrandGothic.ttf")
  message(FATAL_ERROR "ZELVRAND_WEB_FONTS must name the folder tools/subset-fonts.sh made")
endif()

# The unit tests need GoogleTest, which is not built for the browser; the desktop build runs
# them, and the golden traces replay through the node simulator from there.
set(ZELVRAND_TESTS OFF)

find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_ttf REQUIRED CONFIG)
set(ZELVRAND_PLATFORM_LIBRARIES SDL2_ttf::SDL2_ttf-static SDL2::SDL2-static)

set(web ${CMAKE_CURRENT_SOURCE_DIR}/platform/web)
list(APPEND ZELVRAND_FOLDERS platform/posix platform/web)
# The icon writer makes the page's icons from the program icon (run under node).
list(APPEND ZELVRAND_TOOLS zelvrand-icon-png)

# Errors are C++ exceptions everywhere (the error box shows them), so they must be caught.
target_compile_options(zelvrand_options INTERFACE -fexceptions)
target_link_options(zelvrand_options INTERFACE -fexceptions -sALLOW_MEMORY_GROWTH=1)
# The surface fill and the pictures' row copies in 128-bit steps and memory.copy, which every
# browser of the last years runs (together, the tick at 2000 bullets about 12 % faster under node).
target_compile_options(zelvrand_options INTERFACE -msimd128 -mbulk-memory -mnontrapping-fptoint)
target_link_options(zelvrand_options INTERFACE -msimd128 -mbulk-memory -mnontrapping-fptoint)

# The node programs: the machine's own folders (the working folder's input, frame and
# Lank.dat files), a synchronous start (node's fetch cannot load the .wasm from a path), and
# standard output flushed and the exit status kept when main returns.
set(ZELVRAND_WEB_NODE_OPTIONS -sENVIRONMENT=node -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0
    -sEXIT_RUNTIME=1)

# Called by CMakeLists.txt once the library and the programs are defined.
function(zelvrand_web_programs)
  # The page's script side goes with the library into every program (idle outside a page).
  target_link_options(zelvrand_core INTERFACE -lidbfs.js "--js-library=${web}/library.js")
  set_property(TARGET zelvrand_core APPEND PROPERTY INTERFACE_LINK_DEPENDS ${web}/library.js)
  set(out ${ZELVRAND_WEB_OUTPUT})
  set(site ${out}/site)

  # The page's program. Asyncify lets the loops keep their shape: the frame loop and a box's
  # nested loop give the browser its turn while they wait for the next animation frame.
  # Its stack holds the waiting call chain (a box opened from inside a tick's move pass).
  target_link_options(zelvrand PRIVATE -sENVIRONMENT=web -sASYNCIFY -sASYNCIFY_STACK_SIZE=131072)
  set_target_properties(zelvrand PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${site})

  foreach(program zelvrand-sim zelvrand-icon-png bench_tick bench_sprite)
    if(TARGET ${program})
      target_link_options(${program} PRIVATE ${ZELVRAND_WEB_NODE_OPTIONS})
      set_target_properties(${program} PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${out})
    endif()
  endforeach()

  set(fonts ZelvrandSans.ttf ZelvrandGothic.ttf FONTS-LICENSE.txt)
  set(copies)
  foreach(file ${fonts})
    foreach(folder ${site}/fonts ${out}/fonts)
      add_custom_command(OUTPUT ${folder}/${file}
        COMMAND ${CMAKE_COMMAND} -E copy ${ZELVRAND_WEB_FONTS}/${file} ${folder}/${file}
        DEPENDS ${ZELVRAND_WEB_FONTS}/${file} VERBATIM)
      list(APPEND copies ${folder}/${file})
    endforeach()
  endforeach()
  foreach(file touch.js manifest.webmanifest)
    add_custom_command(OUTPUT ${site}/${file}
      COMMAND ${CMAKE_COMMAND} -E copy ${web}/${file} ${site}/${file}
      DEPENDS ${web}/${file} VERBATIM)
    list(APPEND copies ${site}/${file})
  endforeach()
  set(icon ${CMAKE_CURRENT_SOURCE_DIR}/assets/Zelvrand.ico)
  add_custom_command(OUTPUT ${site}/favicon.ico
    COMMAND ${CMAKE_COMMAND} -E copy ${icon} ${site}/favicon.ico DEPENDS ${icon} VERBATIM)
  list(APPEND copies ${site}/favicon.ico)
  # The program icon (32 by 32) at whole factors, every pixel repeated, for the manifest and
  # the page: by the program's own icon reader, run under node.
  foreach(scale 1 2 4 6 16)
    math(EXPR size "32 * ${scale}")
    add_custom_command(OUTPUT ${site}/icons/icon-${size}.png
      COMMAND ${CMAKE_COMMAND} -E make_directory ${site}/icons
      COMMAND node ${out}/zelvrand-icon-png.js ${icon} ${scale} ${site}/icons/icon-${size}.png
      DEPENDS zelvrand-icon-png ${icon} VERBATIM)
    list(APPEND copies ${site}/icons/icon-${size}.png)
  endforeach()
  # Last, once everything else is there: the page, the service worker's list and version, the
  # compressed copies (tools/web-site.py).
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/web-site.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/tools/web-site.py ${web} ${site}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${copies} zelvrand ${web}/index.html ${web}/sw.js
            ${CMAKE_CURRENT_SOURCE_DIR}/tools/web-site.py
    VERBATIM)
  add_custom_target(web-site ALL DEPENDS ${stamp})
endfunction()
