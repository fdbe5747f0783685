# Run at install time: the desktop entry names the installed launcher and data folder.
set(prefix "${CMAKE_INSTALL_PREFIX}")
set(target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/io.trasa.Trasa.desktop")
configure_file("${source_dir}/dist/io.trasa.Trasa.desktop.in" "${target}" @ONLY)
message(STATUS "Installing: ${target}")
