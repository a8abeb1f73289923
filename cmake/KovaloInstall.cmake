# Installing (cmake --install, GNUInstallDirs) and the build folder's matching share/ folder.
#
# The game looks for its resources in share/kovalo beside its own bin/ folder, then in the
# install prefix. The build folder gets the same shape with links into the source tree, so the
# program runs from the build folder with no path compiled in.
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/share")
foreach(link IN ITEMS "kovalo=Resources" "kovalo-server=server/data")
  string(REPLACE "=" ";" pair "${link}")
  list(GET pair 0 name)
  list(GET pair 1 source)
  if(NOT IS_SYMLINK "${CMAKE_BINARY_DIR}/share/${name}")
    file(REMOVE_RECURSE "${CMAKE_BINARY_DIR}/share/${name}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${source}" "${CMAKE_BINARY_DIR}/share/${name}" SYMBOLIC)
  endif()
endforeach()

set(KOVALO_DIST "${PROJECT_SOURCE_DIR}/dist")
set(KOVALO_APP_ID example.kovalo.Kovalo)

if(TARGET kovalo)
  install(TARGETS kovalo RUNTIME DESTINATION ${KOVALO_GAME_BINDIR})
endif()
if(TARGET kovalo-server)
  install(TARGETS kovalo-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The resources, without the generators' inputs (there are none under Resources/).
install(DIRECTORY "${PROJECT_SOURCE_DIR}/Resources/" DESTINATION "${CMAKE_INSTALL_DATADIR}/kovalo")
install(FILES "${PROJECT_SOURCE_DIR}/server/data/sheets.json" DESTINATION "${CMAKE_INSTALL_DATADIR}/kovalo-server")
# The server's configuration goes to etc/ (/etc for the prefix /usr, as a package has it) and
# names the installed data sheets, which stay in share/.
file(READ "${PROJECT_SOURCE_DIR}/server/data/kovalo-server.conf" kovalo_server_conf)
string(REPLACE "\nsheets = sheets.json\n" "\nsheets = ${CMAKE_INSTALL_FULL_DATADIR}/kovalo-server/sheets.json\n"
       kovalo_server_conf "${kovalo_server_conf}")
file(WRITE "${CMAKE_BINARY_DIR}/dist/kovalo-server.conf" "${kovalo_server_conf}")
install(FILES "${CMAKE_BINARY_DIR}/dist/kovalo-server.conf" DESTINATION "${CMAKE_INSTALL_SYSCONFDIR}/kovalo-server")

install(FILES "${KOVALO_DIST}/${KOVALO_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${KOVALO_DIST}/${KOVALO_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
foreach(size 16 24 32 48 64 128 256 512)
  install(FILES "${PROJECT_SOURCE_DIR}/Resources/icons/kovalo-${size}.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps" RENAME kovalo.png)
endforeach()
install(FILES "${KOVALO_DIST}/man/kovalo.6" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
install(FILES "${KOVALO_DIST}/man/kovalo-server.8" DESTINATION "${CMAKE_INSTALL_MANDIR}/man8")

configure_file("${KOVALO_DIST}/kovalo-server.service.in" "${CMAKE_BINARY_DIR}/dist/kovalo-server.service" @ONLY)
# A package names the folder of systemd's units (KOVALO_SYSTEMD_UNITDIR=/lib/systemd/system);
# any other install keeps the unit as an example to copy.
set(KOVALO_SYSTEMD_UNITDIR "" CACHE PATH "Where the systemd unit of kovalo-server goes (empty: share/doc/kovalo/examples)")
if(KOVALO_SYSTEMD_UNITDIR)
  install(FILES "${CMAKE_BINARY_DIR}/dist/kovalo-server.service" DESTINATION "${KOVALO_SYSTEMD_UNITDIR}")
else()
  install(FILES "${CMAKE_BINARY_DIR}/dist/kovalo-server.service" DESTINATION "${CMAKE_INSTALL_DOCDIR}/examples")
endif()
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" "${PROJECT_SOURCE_DIR}/README.md" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
