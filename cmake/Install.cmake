# Installing the game on a desktop: the program and its launcher, the menu entry, the icons,
# the AppStream metainfo and the manual page. The Debian package (debian/) is made from these
# same rules.
include(GNUInstallDirs)

set(ZELVRAND_INSTALL_GAMESDIR "games" CACHE STRING
    "Where the game and its launcher go, relative to the prefix (Debian keeps games in /usr/games)")
set(ZELVRAND_HOMEPAGE "https://zelvrand.org" CACHE STRING "The game's home page (no trailing /)")
option(ZELVRAND_INSTALL_LICENSE
  "Install the licence as share/doc/zelvrand/copyright (a Debian package has its own)" ON)
set(ZELVRAND_APP_ID org.zelvrand.zelvrand)
set(ZELVRAND_DIST ${CMAKE_CURRENT_SOURCE_DIR}/dist)
set(ZELVRAND_DIST_OUT ${CMAKE_CURRENT_BINARY_DIR}/dist)

# The launcher finds the game beside itself and the box helper by this path relative to it, so
# an installed tree still works when moved (or staged in a DESTDIR).
set(ZELVRAND_LIBEXEC_SUBDIR ${CMAKE_INSTALL_LIBEXECDIR}/zelvrand)
if(IS_ABSOLUTE "${ZELVRAND_INSTALL_GAMESDIR}")
  set(gamesFull "${ZELVRAND_INSTALL_GAMESDIR}")
else()
  set(gamesFull "${CMAKE_INSTALL_PREFIX}/${ZELVRAND_INSTALL_GAMESDIR}")
endif()
file(RELATIVE_PATH ZELVRAND_MESSAGE_BOX "${gamesFull}"
     "${CMAKE_INSTALL_FULL_LIBEXECDIR}/zelvrand/zelvrand-msgbox")
configure_file(${ZELVRAND_DIST}/zelvrand-launcher.in ${ZELVRAND_DIST_OUT}/zelvrand-launcher @ONLY)
configure_file(${ZELVRAND_DIST}/${ZELVRAND_APP_ID}.metainfo.xml.in
               ${ZELVRAND_DIST_OUT}/${ZELVRAND_APP_ID}.metainfo.xml @ONLY)
configure_file(${ZELVRAND_DIST}/zelvrand.6.in ${ZELVRAND_DIST_OUT}/zelvrand.6 @ONLY)

# Menu icons: the program icon enlarged by whole factors, every pixel repeated, compressed.
set(ZELVRAND_ICON_SIZES 32 64 128 256)
set(iconFiles)
foreach(size ${ZELVRAND_ICON_SIZES})
  math(EXPR scale "${size} / 32")
  set(png ${ZELVRAND_DIST_OUT}/icons/zelvrand-${size}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZELVRAND_DIST_OUT}/icons
    COMMAND zelvrand-icon-png ${CMAKE_CURRENT_SOURCE_DIR}/assets/Zelvrand.ico ${scale} ${png}
    DEPENDS zelvrand-icon-png ${CMAKE_CURRENT_SOURCE_DIR}/assets/Zelvrand.ico
    COMMENT "Menu icon ${size}x${size}"
    VERBATIM)
  list(APPEND iconFiles ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME zelvrand.png)
endforeach()

# Manual pages are kept compressed, without a name or time stamp in the gzip header.
add_custom_command(
  OUTPUT ${ZELVRAND_DIST_OUT}/zelvrand.6.gz
  COMMAND gzip -9nkf ${ZELVRAND_DIST_OUT}/zelvrand.6
  DEPENDS ${ZELVRAND_DIST_OUT}/zelvrand.6
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(zelvrand_desktop_files ALL DEPENDS ${iconFiles} ${ZELVRAND_DIST_OUT}/zelvrand.6.gz)
# The launcher is described on the game's page, which names both: `man zelvrand-launcher` finds
# it through a link.
file(CREATE_LINK zelvrand.6.gz ${ZELVRAND_DIST_OUT}/zelvrand-launcher.6.gz SYMBOLIC)

install(TARGETS zelvrand RUNTIME DESTINATION ${ZELVRAND_INSTALL_GAMESDIR})
install(PROGRAMS ${ZELVRAND_DIST_OUT}/zelvrand-launcher DESTINATION ${ZELVRAND_INSTALL_GAMESDIR})
install(TARGETS zelvrand-msgbox RUNTIME DESTINATION ${ZELVRAND_LIBEXEC_SUBDIR})
install(FILES ${ZELVRAND_DIST_OUT}/${ZELVRAND_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${ZELVRAND_DIST_OUT}/zelvrand.6.gz ${ZELVRAND_DIST_OUT}/zelvrand-launcher.6.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
if(ZELVRAND_INSTALL_LICENSE)
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zelvrand RENAME copyright)
endif()

# The menu entry names the launcher by its full path (menus do not all search /usr/games), and
# the prefix is known only when installing: `cmake --install --prefix` chooses it then.
install(CODE "set(ZELVRAND_GAMESDIR [[${ZELVRAND_INSTALL_GAMESDIR}]])
set(ZELVRAND_DESKTOP_IN [[${ZELVRAND_DIST}/${ZELVRAND_APP_ID}.desktop.in]])
set(ZELVRAND_DESKTOP_OUT [[${ZELVRAND_DIST_OUT}]])
set(ZELVRAND_APP_ID [[${ZELVRAND_APP_ID}]])
set(ZELVRAND_DATADIR [[${CMAKE_INSTALL_DATADIR}]])")
install(CODE [[
  if(IS_ABSOLUTE "${ZELVRAND_GAMESDIR}")
    set(ZELVRAND_LAUNCHER "${ZELVRAND_GAMESDIR}/zelvrand-launcher")
  else()
    set(ZELVRAND_LAUNCHER "${CMAKE_INSTALL_PREFIX}/${ZELVRAND_GAMESDIR}/zelvrand-launcher")
  endif()
  # One file per destination, so that installs to several places at once do not collide.
  string(SHA1 tag "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  set(entry "${ZELVRAND_DESKTOP_OUT}/${ZELVRAND_APP_ID}-${tag}.desktop")
  configure_file("${ZELVRAND_DESKTOP_IN}" "${entry}" @ONLY)
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${ZELVRAND_DATADIR}/applications" TYPE FILE
       RENAME "${ZELVRAND_APP_ID}.desktop" FILES "${entry}")
  file(REMOVE "${entry}")
]])

if(ZELVRAND_TESTS)
  add_test(NAME package.install
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/package/install.sh ${CMAKE_CURRENT_BINARY_DIR}
                   ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_COMMAND})
  set_tests_properties(package.install PROPERTIES TIMEOUT 300 LABELS package)
  # Two builds of the Debian package from the committed tree, compared, checked, installed and
  # started from its menu entry.
  add_test(NAME package.deb
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/package/deb.sh ${CMAKE_CURRENT_BINARY_DIR}
                   ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_COMMAND})
  set_tests_properties(package.deb PROPERTIES TIMEOUT 1500 LABELS package SKIP_RETURN_CODE 77)
endif()
