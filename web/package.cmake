# The page as players get it: index.html with page.js, the program (trasa.js, trasa.wasm),
# the data file, the manifest and the icons beside it, and trasa.html, one file that holds them
# all.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The program once more, its wasm within, for the one-file page.
add_game_program(trasa_single trasa_game)
target_link_options(trasa_single PRIVATE "SHELL:-s SINGLE_FILE=1")

# The benchmark's floor is made to be put in the game's place on the same page.
set_target_properties(bare_window PROPERTIES OUTPUT_NAME trasa
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bare)

# Every file of the page a site serves, said here alone: the build writes their names into
# page_files.txt, which the scripts that copy the page and the tests read.
set(page_names index.html page.js manifest.webmanifest trasa.js trasa.wasm ${data_file_name} icon.png
    ${page_icon_names} offline.js)
list(JOIN page_names "\n" page_list)
file(WRITE ${CMAKE_BINARY_DIR}/page_files.txt "${page_list}\n")

# The page's own files with the game's facts written in, from the layout the native build's
# check-data writes from the game's constants: the picture's size, the data file's name and
# bound, the refusal's heading, the backdrop's colour as the port shows its 5-6-5 pixels;
# and the program's memory as it is linked (platform.cmake).
set(layout ${TRASA_NATIVE_BUILD}/layout.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${layout})
file(READ ${layout} layout_json)
string(JSON screen_w GET ${layout_json} numbers screen_w)
string(JSON screen_h GET ${layout_json} numbers screen_h)
string(JSON data_file_max_bytes GET ${layout_json} numbers data_file_max_bytes)
string(JSON data_stream_max_bytes GET ${layout_json} numbers data_stream_max_bytes)
math(EXPR data_stream_max_mb "${data_stream_max_bytes} >> 20")
string(JSON page_folder_shown GET ${layout_json} numbers page_folder_shown)
string(JSON refusal_heading GET ${layout_json} texts refusal_heading)
string(JSON red GET ${layout_json} palette_rgb color_backdrop 0)
string(JSON green GET ${layout_json} palette_rgb color_backdrop 1)
string(JSON blue GET ${layout_json} palette_rgb color_backdrop 2)
set(backdrop_rgb "rgb(${red}, ${green}, ${blue})")
math(EXPR backdrop_hex "${red} << 16 | ${green} << 8 | ${blue} | 1 << 24" OUTPUT_FORMAT HEXADECIMAL)
string(REGEX REPLACE "^0x1" "#" backdrop_hex ${backdrop_hex})
# The manifest's icons, the page's own sizes after the desktop's.
set(manifest_icons "")
foreach(size IN LISTS page_icon_sizes)
    string(APPEND manifest_icons
           "    {\"src\": \"icon-${size}.png\", \"sizes\": \"${size}x${size}\", \"type\": \"image/png\"},\n")
endforeach()
# The one script within index.html, allowed by its sum: a page.js that is no script then leaves
# no report of the browser's in the console.
set(page_guard_file ${CMAKE_SOURCE_DIR}/web/page_guard.js)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${page_guard_file})
file(READ ${page_guard_file} page_guard)
execute_process(
    COMMAND ${Python3_EXECUTABLE} -c "import base64, hashlib, sys; print(base64.b64encode(hashlib.sha256(open(sys.argv[1], 'rb').read()).digest()).decode())"
            ${page_guard_file}
    OUTPUT_VARIABLE page_guard_sha256 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(page_files "")
foreach(name index.html page.js manifest.webmanifest)
    configure_file(${CMAKE_SOURCE_DIR}/web/${name} ${CMAKE_BINARY_DIR}/page/${name} @ONLY)
    list(APPEND page_files ${CMAKE_BINARY_DIR}/page/${name})
endforeach()
set(web_icon ${TRASA_NATIVE_BUILD}/data_parts/icon.png)
set(touch_icon ${TRASA_NATIVE_BUILD}/data_parts/icon-${touch_icon_size}.png)
set(web_icons ${page_icon_names})
list(TRANSFORM web_icons PREPEND ${TRASA_NATIVE_BUILD}/data_parts/)
list(PREPEND web_icons ${web_icon})
# Those copied into the build as they are; the program and the data file are made there.
set(copied ${page_names})
list(REMOVE_ITEM copied trasa.js trasa.wasm ${data_file_name} offline.js)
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
            ${CMAKE_BINARY_DIR}/page/index.html ${CMAKE_BINARY_DIR}/page/page.js
            $<TARGET_FILE_DIR:trasa_single>/trasa_single.js ${TRASA_NATIVE_BUILD}/${data_file_name}
            ${web_icon} ${touch_icon} ${CMAKE_BINARY_DIR}/trasa.html
    DEPENDS trasa_single ${page_files} ${CMAKE_SOURCE_DIR}/web/single_page.py
            ${TRASA_NATIVE_BUILD}/${data_file_name} ${web_icon} ${touch_icon}
    COMMENT "Making trasa.html"
    VERBATIM)
# The service worker names every other file of the page with its sum: made once they are.
set(kept ${page_names})
list(REMOVE_ITEM kept offline.js)
set(kept_paths ${kept})
list(REMOVE_ITEM kept_paths ${data_file_name})
list(TRANSFORM kept_paths PREPEND ${CMAKE_BINARY_DIR}/)
add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/offline.js
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/web/offline_worker.py
            ${CMAKE_SOURCE_DIR}/web/offline.js ${CMAKE_BINARY_DIR}/offline.js ${CMAKE_BINARY_DIR}
            ${kept}
    DEPENDS trasa game_data ${kept_paths} ${TRASA_NATIVE_BUILD}/${data_file_name}
            ${CMAKE_SOURCE_DIR}/web/offline.js
            ${CMAKE_SOURCE_DIR}/web/offline_worker.py
    COMMENT "Making offline.js"
    VERBATIM)
add_custom_target(web_page ALL DEPENDS trasa ${copied} ${CMAKE_BINARY_DIR}/trasa.html game_data
                  ${CMAKE_BINARY_DIR}/offline.js)
