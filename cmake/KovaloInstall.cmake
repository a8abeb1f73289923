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

foreach(program kovalo kovalo-server)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# The resources, without the generators' inputs (there are none under Resources/).
install(DIRECTORY "${PROJECT_SOURCE_DIR}/Resources/" DESTINATION "${CMAKE_INSTALL_DATADIR}/kovalo")
install(FILES "${PROJECT_SOURCE_DIR}/server/data/sheets.json" "${PROJECT_SOURCE_DIR}/server/data/kovalo-server.conf"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/kovalo-server")

install(FILES "${KOVALO_DIST}/${KOVALO_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${KOVALO_DIST}/${KOVALO_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
foreach(size 16 24 32 48 64 128 256 512)
  install(FILES "${PROJECT_SOURCE_DIR}/Resources/icons/kovalo-${size}.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps" RENAME kovalo.png)
endforeach()
install(FILES "${KOVALO_DIST}/man/kovalo.6" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
install(FILES "${KOVALO_DIST}/man/kovalo-server.8" DESTINATION "${CMAKE_INSTALL_MANDIR}/man8")

configure_file("${KOVALO_DIST}/kovalo-server.service.in" "${CMAKE_BINARY_DIR}/dist/kovalo-server.service" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/dist/kovalo-server.service" DESTINATION "${CMAKE_INSTALL_DOCDIR}/examples")
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" "${PROJECT_SOURCE_DIR}/README.md" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
