# The page as players get it: index.html with page.js, the program (trasa.js, trasa.wasm),
# elementy.dat, the manifest and the icons beside it, and trasa.html, one file that holds them
# all.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The program once more, its wasm within, for the one-file page.
add_game_program(trasa_single trasa_game)
target_link_options(trasa_single PRIVATE "SHELL:-s SINGLE_FILE=1")

# The benchmark's floor is made to be put in the game's place on the same page.
set_target_properties(bare_window PROPERTIES OUTPUT_NAME trasa
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bare)

set(page_files ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_SOURCE_DIR}/web/page.js
    ${CMAKE_SOURCE_DIR}/web/manifest.webmanifest)
set(web_icon ${TRASA_NATIVE_BUILD}/data_parts/icon.png)
set(touch_icon ${TRASA_NATIVE_BUILD}/data_parts/icon-192.png)
set(web_icons ${web_icon} ${touch_icon} ${TRASA_NATIVE_BUILD}/data_parts/icon-512.png)
set(copied index.html page.js manifest.webmanifest icon.png icon-192.png icon-512.png)
list(TRANSFORM copied PREPEND ${CMAKE_BINARY_DIR}/)
add_custom_command(
    OUTPUT ${copied}
    COMMAND ${CMAKE_COMMAND} -E copy ${page_files} ${web_icons} ${CMAKE_BINARY_DIR}
    DEPENDS ${page_files} ${web_icons}
    COMMENT "Copying the page, its manifest and its icons"
    VERBATIM)
add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/trasa.html
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/web/single_page.py
            ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_SOURCE_DIR}/web/page.js
            $<TARGET_FILE_DIR:trasa_single>/trasa_single.js ${TRASA_NATIVE_BUILD}/elementy.dat
            ${web_icon} ${touch_icon} ${CMAKE_BINARY_DIR}/trasa.html
    DEPENDS trasa_single ${page_files} ${CMAKE_SOURCE_DIR}/web/single_page.py
            ${TRASA_NATIVE_BUILD}/elementy.dat ${web_icon} ${touch_icon}
    COMMENT "Making trasa.html"
    VERBATIM)
add_custom_target(web_page ALL DEPENDS trasa ${copied} ${CMAKE_BINARY_DIR}/trasa.html game_data)
