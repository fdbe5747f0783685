# Installed the way Debian lays out games: the program and its data apart, a launcher that
# starts the program from its data folder, a desktop entry, an icon, metainfo and a manual page.
include(GNUInstallDirs)
install(TARGETS trasa RUNTIME DESTINATION lib/games/trasa)
install(FILES ${CMAKE_BINARY_DIR}/elementy.dat DESTINATION share/games/trasa)
install(PROGRAMS dist/trasa.in DESTINATION games RENAME trasa)
install(FILES ${data_parts}/icon.png
        DESTINATION share/icons/hicolor/64x64/apps RENAME io.trasa.Trasa.png)
install(FILES dist/io.trasa.Trasa.metainfo.xml DESTINATION share/metainfo)
install(FILES dist/trasa.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(CODE "set(source_dir \"${CMAKE_SOURCE_DIR}\")")
install(SCRIPT dist/install_desktop.cmake)
