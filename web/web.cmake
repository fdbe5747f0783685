# The game as a web page, built with emscripten against the library's browser port (built by
# web/build_allegro.sh), with the data file and the icon a native build of the same source made:
# index.html with trasa.js, trasa.wasm and elementy.dat beside it, and trasa.html, one file that
# holds them all.
set(TRASA_WEB_ALLEGRO "" CACHE PATH "the library's browser port, as build_allegro.sh installs it")
set(TRASA_NATIVE_BUILD "" CACHE PATH "a native build of the game: its data file and icon")
if(NOT EXISTS "${TRASA_WEB_ALLEGRO}/lib/liballeg.a" OR
   NOT EXISTS "${TRASA_NATIVE_BUILD}/elementy.dat")
    message(FATAL_ERROR "set TRASA_WEB_ALLEGRO and TRASA_NATIVE_BUILD (scripts/web.sh)")
endif()

# The library, its page side among it; the game's one thread sleeps in rest() through ASYNCIFY,
# whose stack must hold the calls from main down to rest. Only the calls on the way down to rest
# are instrumented: none of them goes through a table of functions.
add_library(allegro_web INTERFACE)
target_include_directories(allegro_web SYSTEM INTERFACE ${TRASA_WEB_ALLEGRO}/include)
target_link_libraries(allegro_web INTERFACE ${TRASA_WEB_ALLEGRO}/lib/liballeg.a)
target_link_options(allegro_web INTERFACE --js-library ${TRASA_WEB_ALLEGRO}/lib/web.js
    "SHELL:-s ASYNCIFY=1" "SHELL:-s ASYNCIFY_IMPORTS=['_web_sleep']"
    "SHELL:-s ASYNCIFY_IGNORE_INDIRECT=1" "SHELL:-s ASYNCIFY_STACK_SIZE=65536"
    "SHELL:-s ALLOW_MEMORY_GROWTH=1")
# The walk of the data file takes the standard library's failures to allocate.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

add_library(trasa_game STATIC ${game_sources} src/platform_web.cpp)
target_include_directories(trasa_game PUBLIC src)
target_compile_options(trasa_game PRIVATE ${warnings})
target_link_libraries(trasa_game PUBLIC allegro_web)

# The page's program: a factory the page calls for each new game, with its canvas, and whose
# main the page runs itself: main sleeps through ASYNCIFY, and only its caller learns when it
# has returned.
set(page_options "SHELL:-s MODULARIZE=1" "SHELL:-s EXPORT_NAME=start_trasa"
    "SHELL:-s ENVIRONMENT=web" "SHELL:-s EXIT_RUNTIME=1"
    "SHELL:-s EXPORTED_RUNTIME_METHODS=['FS','ccall']" "SHELL:-s INVOKE_RUN=0"
    "SHELL:-s EXPORTED_FUNCTIONS=['_main','_allegro_exit']")
add_executable(trasa src/main.cpp)
target_compile_options(trasa PRIVATE ${warnings})
target_link_libraries(trasa PRIVATE trasa_game)
target_link_options(trasa PRIVATE ${page_options})
# ... and the same in one file, its wasm within.
add_executable(trasa_single src/main.cpp)
target_compile_options(trasa_single PRIVATE ${warnings})
target_link_libraries(trasa_single PRIVATE trasa_game)
target_link_options(trasa_single PRIVATE ${page_options} "SHELL:-s SINGLE_FILE=1")

# The benchmark's floor, a bare program of the same library, made to be put in the game's place
# on the same page (bare/trasa.js and bare/trasa.wasm); bench/run.py builds it.
add_executable(bare_window EXCLUDE_FROM_ALL bench/bare_window.cpp)
target_include_directories(bare_window PRIVATE src)
target_link_libraries(bare_window PRIVATE allegro_web)
target_link_options(bare_window PRIVATE ${page_options})
set_target_properties(bare_window PROPERTIES OUTPUT_NAME trasa
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bare)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(page_files ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_SOURCE_DIR}/web/page.js)
set(web_icon ${TRASA_NATIVE_BUILD}/data_parts/icon.png)
add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/index.html ${CMAKE_BINARY_DIR}/page.js
           ${CMAKE_BINARY_DIR}/elementy.dat ${CMAKE_BINARY_DIR}/icon.png
    COMMAND ${CMAKE_COMMAND} -E copy ${page_files} ${TRASA_NATIVE_BUILD}/elementy.dat
            ${web_icon} ${CMAKE_BINARY_DIR}
    DEPENDS ${page_files} ${TRASA_NATIVE_BUILD}/elementy.dat ${web_icon}
    COMMENT "Copying the page, elementy.dat and the icon"
    VERBATIM)
add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/trasa.html
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/web/single_page.py
            ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_SOURCE_DIR}/web/page.js
            $<TARGET_FILE_DIR:trasa_single>/trasa_single.js ${TRASA_NATIVE_BUILD}/elementy.dat
            ${web_icon} ${CMAKE_BINARY_DIR}/trasa.html
    DEPENDS trasa_single ${page_files} ${CMAKE_SOURCE_DIR}/web/single_page.py
            ${TRASA_NATIVE_BUILD}/elementy.dat ${web_icon}
    COMMENT "Making trasa.html"
    VERBATIM)
add_custom_target(web_page ALL
    DEPENDS trasa ${CMAKE_BINARY_DIR}/index.html ${CMAKE_BINARY_DIR}/trasa.html)

if(TRASA_TESTS)
    enable_testing()
    include(web/web_tests.cmake)
endif()
