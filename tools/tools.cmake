# The programs that make and check the data file, run at build time on the building machine: the
# data file (the target game_data), the window's icon and the installed icon, the
# data-file checker, and the game's layout as JSON for the scripts and tests.
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)

# Pictures, sounds and font are generated, then assembled by the library's dat.
add_executable(make_data
    tools/make_data.cpp
    tools/file_writers.cpp
    tools/font_grid.cpp
    tools/sound_synth.cpp
    tools/sheet_art.cpp
    tools/sheet_map.cpp
    tools/icon.cpp)
target_compile_options(make_data PRIVATE ${warnings})
# The pictures are drawn where the game's header says; only the library's headers are needed.
target_include_directories(make_data PRIVATE src ${ALLEGRO_INCLUDE_DIRS})
target_link_libraries(make_data PRIVATE PkgConfig::CAIRO)

set(console_font /usr/share/consolefonts/Lat15-Terminus16.psf.gz)
# The parts besides the game's objects, and objects.txt, which make_data writes last and which
# lists those in order (each a part the game's table of objects names).
set(part_names icon.png ${page_icon_names} icon.ico sheet_map.png window_icon.h objects.txt)
list(TRANSFORM part_names PREPEND ${data_parts}/ OUTPUT_VARIABLE parts)
add_custom_command(
    OUTPUT ${parts}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${data_parts}
    COMMAND sh -c "gzip -dc \"$1\" > \"$2\"" gunzip ${console_font}
            ${data_parts}/console_font.psf
    COMMAND make_data ${data_parts} ${data_parts}/console_font.psf ${desktop_icon_size}
            ${page_icon_sizes}
    DEPENDS make_data ${console_font}
    COMMENT "Drawing the pictures, making the sounds and the font"
    VERBATIM)
# The parts are made by game_data alone: a second target listing them would run their rule twice
# at once. The game's window icon is among them, which is why the game waits for game_data.
add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${data_file_name}
    COMMAND sh ${CMAKE_SOURCE_DIR}/tools/assemble_data.sh ${CMAKE_BINARY_DIR}/${data_file_name}
            ${data_parts}
    DEPENDS ${parts} ${CMAKE_SOURCE_DIR}/tools/assemble_data.sh
    COMMENT "Making ${data_file_name}"
    VERBATIM)
add_custom_target(game_data ALL DEPENDS ${CMAKE_BINARY_DIR}/${data_file_name})

# Checks any data file against what the game needs of it.
add_check_data(check-data trasa_game)

# The layout the game's header holds, as JSON, for the scripts and tests that look for the
# game's pictures on the screen.
add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/layout.json
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            sh -c "\"$1\" --layout > \"$2\"" layout $<TARGET_FILE:check-data>
            ${CMAKE_BINARY_DIR}/layout.json
    DEPENDS check-data
    COMMENT "Writing layout.json"
    VERBATIM)
add_custom_target(layout ALL DEPENDS ${CMAKE_BINARY_DIR}/layout.json)
