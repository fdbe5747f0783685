# What differs by platform in the build: the library built for it (the interface target
# `allegro`), the game's own files for it (platform_source: its platform_*.cpp, with what the
# desktops share, and platform_include_directories),
# what each program needs (platform_program), the data file (the target game_data, for
# ${CMAKE_BINARY_DIR}/${data_file_name}) and the folder of the platform's own build files
# (platform_folder). A cross build takes the data file, the icon and the layout from a native
# build of the same source (TRASA_NATIVE_BUILD), and its library from allegro/build.sh
# (TRASA_ALLEGRO, its install folder).
if(CMAKE_CROSSCOMPILING)
    set(TRASA_ALLEGRO "" CACHE PATH "the library built for this platform (allegro/build.sh)")
    set(TRASA_NATIVE_BUILD "" CACHE PATH "a native build of the game: its data file and icon")
    if(NOT EXISTS "${TRASA_ALLEGRO}/lib/liballeg.a" OR
       NOT EXISTS "${TRASA_NATIVE_BUILD}/${data_file_name}")
        message(FATAL_ERROR "set TRASA_ALLEGRO and TRASA_NATIVE_BUILD (scripts/cross.sh)")
    endif()
    add_library(allegro INTERFACE)
    target_include_directories(allegro SYSTEM INTERFACE ${TRASA_ALLEGRO}/include)
    target_link_libraries(allegro INTERFACE ${TRASA_ALLEGRO}/lib/liballeg.a)
    set(platform_include_directories "")
    # The data file, byte for byte the native build's.
    add_custom_command(
        OUTPUT ${CMAKE_BINARY_DIR}/${data_file_name}
        COMMAND ${CMAKE_COMMAND} -E copy ${TRASA_NATIVE_BUILD}/${data_file_name}
                ${CMAKE_BINARY_DIR}
        DEPENDS ${TRASA_NATIVE_BUILD}/${data_file_name}
        COMMENT "Copying ${data_file_name}"
        VERBATIM)
    add_custom_target(game_data DEPENDS ${CMAKE_BINARY_DIR}/${data_file_name})
endif()

if(WIN32)
    # The library's Windows port, linked in whole with the C and C++ run-times: the player
    # needs no DLL beside the program.
    set(platform_folder ${CMAKE_SOURCE_DIR}/windows)
    set(platform_source src/platform_windows.cpp src/platform_desktop.cpp)
    target_compile_definitions(allegro INTERFACE ALLEGRO_STATICLINK)
    target_link_libraries(allegro INTERFACE dinput ddraw dxguid dsound winmm ole32 gdi32 comdlg32
                          user32 kernel32)
    target_link_options(allegro INTERFACE -static -static-libgcc -static-libstdc++)
    # A program of a window (test programs are console programs, with a plain main); a player's
    # copy carries no symbol table.
    function(platform_program name)
        set_target_properties(${name} PROPERTIES WIN32_EXECUTABLE TRUE)
        target_link_options(${name} PRIVATE $<$<CONFIG:Release>:-s>)
    endfunction()
elseif(EMSCRIPTEN)
    # The library and the page's side of its drivers; the game's one thread sleeps in rest()
    # through ASYNCIFY, whose stack must hold the calls from main down to rest. Only the calls
    # on the way down to rest are instrumented: none of them goes through a table of functions.
    set(platform_folder ${CMAKE_SOURCE_DIR}/web)
    set(platform_source src/platform_web.cpp)
    file(GLOB page_sides ${TRASA_ALLEGRO}/lib/allegro-web/*.js)
    foreach(side IN LISTS page_sides)
        target_link_options(allegro INTERFACE "SHELL:--js-library ${side}")
    endforeach()
    target_link_options(allegro INTERFACE
        "SHELL:-s ASYNCIFY=1" "SHELL:-s ASYNCIFY_IMPORTS=['_web_sleep']"
        "SHELL:-s ASYNCIFY_IGNORE_INDIRECT=1" "SHELL:-s ASYNCIFY_STACK_SIZE=65536"
        "SHELL:-s ALLOW_MEMORY_GROWTH=1")
    # The walk of the data file takes the standard library's failures to allocate.
    add_compile_options(-fexceptions)
    add_link_options(-fexceptions)
    # A program of the page: a factory the page calls for each new game, with its canvas, and
    # whose main the page runs itself: main sleeps through ASYNCIFY, and only its caller learns
    # when it has returned. The tests' programs run under node instead (tests/CMakeLists.txt).
    # Its memory is the page's, handed in at each new game: one memory for all of them, as a
    # browser may keep an ended game's until it next collects (Firefox, for many games).
    set(page_memory_pages 256)          # the program's memory at its start, 64 KB pages
    set(page_memory_most_pages 32768)   # ... and the most it may grow to
    math(EXPR page_memory_bytes "${page_memory_pages} * 65536")
    math(EXPR page_memory_most_bytes "${page_memory_most_pages} * 65536")
    set(page_options "SHELL:-s MODULARIZE=1" "SHELL:-s EXPORT_NAME=start_trasa"
        "SHELL:-s IMPORTED_MEMORY=1" "SHELL:-s INITIAL_MEMORY=${page_memory_bytes}"
        "SHELL:-s MAXIMUM_MEMORY=${page_memory_most_bytes}"
        "SHELL:-s ENVIRONMENT=web" "SHELL:-s EXIT_RUNTIME=1"
        "SHELL:-s EXPORTED_RUNTIME_METHODS=['FS','ccall']" "SHELL:-s INVOKE_RUN=0"
        "SHELL:-s EXPORTED_FUNCTIONS=['_main','_allegro_exit']")
    function(platform_program name)
        target_link_options(${name} PRIVATE ${page_options})
    endfunction()
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(ALLEGRO REQUIRED IMPORTED_TARGET allegro)
    # The X port's own header, for what a desktop reads of the window beyond what the library
    # sets.
    pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
    add_library(allegro INTERFACE)
    target_link_libraries(allegro INTERFACE PkgConfig::ALLEGRO PkgConfig::X11)
    set(platform_source src/platform_unix.cpp src/platform_desktop.cpp src/alsa_output.cpp)
    # The window's icon, the data generator's drawing, is compiled into the game (tools.cmake).
    set(data_parts ${CMAKE_BINARY_DIR}/data_parts)
    set(platform_include_directories ${data_parts})
    function(platform_program name)
    endfunction()
endif()
