# The browser build's tests, run by the desktop build on a browser build made beforehand
# (scripts/web.sh --build-only; scripts/test.sh does that and passes
# -DZELVRAND_WEB_BUILD=build-web):
#   web.golden     the golden traces replayed byte for byte by the node simulator
#   web.site_size  the whole site within 3 MiB
#   web.page       the page in headless Chromium, against the native simulator's frames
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
  # Chromium and a game played in real time: one at a time, after the unit tests.
  set_tests_properties(web.page PROPERTIES TIMEOUT 600 LABELS web)
endif()
