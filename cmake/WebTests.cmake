# The browser build's tests, run by the desktop build on a browser build made beforehand
# (scripts/web.sh --build-only; scripts/test.sh does that and passes
# -DZELVRAND_WEB_BUILD=build-web):
#   web.golden     the golden traces replayed byte for byte by the node simulator
#   web.site_size  the whole site within 3 MiB, its precompressed copies true to their files
#   web.page       the page in headless Chromium, against the native simulator's frames
#   web.ratios     the same frames at the device pixel ratios of real screens
#   web.visitors   phones (touch), small and high-density windows, the loading indicator, the
#                  browsers without what the game needs, offline play and a new build
#   web.firefox    a game and the best level over a reload in Firefox ESR
#   web.command    bash scripts/web.sh serving the site (only for the source tree's build-web)
set(ZELVRAND_WEB_BUILD "" CACHE PATH "A browser build (scripts/web.sh) for the web tests")
if(ZELVRAND_WEB_BUILD)
  add_test(NAME web.golden COMMAND test_golden)
  set_tests_properties(web.golden PROPERTIES TIMEOUT 600 LABELS golden
    ENVIRONMENT "ZELVRAND_SIM=node ${ZELVRAND_WEB_BUILD}/zelvrand-sim.js")
  add_test(NAME web.site_size
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/web/site_size.sh ${ZELVRAND_WEB_BUILD}/site)
  add_test(NAME web.page
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/web/page.sh ${ZELVRAND_WEB_BUILD}
                   $<TARGET_FILE:zelvrand-sim>)
  foreach(test ratios visitors firefox)
    add_test(NAME web.${test}
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/web/page.sh ${ZELVRAND_WEB_BUILD}
                     $<TARGET_FILE:zelvrand-sim> ${test}.mjs)
  endforeach()
  # The browsers and games played in real time: one at a time, after the unit tests.
  set_tests_properties(web.page web.ratios web.visitors web.firefox PROPERTIES TIMEOUT 600
                       LABELS web)
endif()
# The one command: scripts/web.sh builds (nothing to do after the build above), serves the site
# on 127.0.0.1 and ends normally on SIGINT and SIGTERM.
if(ZELVRAND_WEB_BUILD STREQUAL "${CMAKE_CURRENT_SOURCE_DIR}/build-web")
  add_test(NAME web.command COMMAND node ${CMAKE_CURRENT_SOURCE_DIR}/tests/web/command.mjs
                                       ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(web.command PROPERTIES TIMEOUT 900 LABELS web)
endif()
