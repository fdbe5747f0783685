# Installed the way Debian lays out games: the program and its data apart, a launcher that
# starts the program from its data folder, a desktop entry, an icon, metainfo and a manual page.
include(GNUInstallDirs)
install(TARGETS trasa RUNTIME DESTINATION lib/games/trasa)
install(FILES ${CMAKE_BINARY_DIR}/${data_file_name} DESTINATION share/games/trasa)
install(PROGRAMS dist/trasa.in DESTINATION games RENAME trasa)
install(FILES ${data_parts}/icon.png
        DESTINATION share/icons/hicolor/${desktop_icon_size}x${desktop_icon_size}/apps
        RENAME io.trasa.Trasa.png)
# The metainfo and the manual page name the release and the data file from their owners.
configure_file(dist/io.trasa.Trasa.metainfo.xml.in ${CMAKE_BINARY_DIR}/io.trasa.Trasa.metainfo.xml
               @ONLY)
configure_file(dist/trasa.6.in ${CMAKE_BINARY_DIR}/trasa.6 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/io.trasa.Trasa.metainfo.xml DESTINATION share/metainfo)
install(FILES ${CMAKE_BINARY_DIR}/trasa.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(CODE "set(source_dir \"${CMAKE_SOURCE_DIR}\")")
install(SCRIPT dist/install_desktop.cmake)
