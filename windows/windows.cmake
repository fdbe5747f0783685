# The Windows program, cross-built with mingw-w64 against the library's Windows port (built by
# windows/build_allegro.sh), with the data file and the icon a native build of the same source
# made: trasa.exe with elementy.dat beside it, the installer trasa-setup.exe and trasa-windows.zip.
set(TRASA_WINDOWS_ALLEGRO "" CACHE PATH "the library's Windows port, as build_allegro.sh installs it")
set(TRASA_NATIVE_BUILD "" CACHE PATH "a native build of the game: its data file, icon and layout")
if(NOT EXISTS "${TRASA_WINDOWS_ALLEGRO}/lib/liballeg.a" OR
   NOT EXISTS "${TRASA_NATIVE_BUILD}/elementy.dat")
    message(FATAL_ERROR "set TRASA_WINDOWS_ALLEGRO and TRASA_NATIVE_BUILD (scripts/windows.sh)")
endif()

# The library's Windows port, linked in whole with the C and C++ run-times: the player needs no
# DLL beside the program.
add_library(allegro_windows INTERFACE)
target_include_directories(allegro_windows SYSTEM INTERFACE ${TRASA_WINDOWS_ALLEGRO}/include)
target_compile_definitions(allegro_windows INTERFACE ALLEGRO_STATICLINK)
target_link_libraries(allegro_windows INTERFACE ${TRASA_WINDOWS_ALLEGRO}/lib/liballeg.a
    dinput ddraw dxguid dsound winmm ole32 gdi32 comdlg32 user32 kernel32)
target_link_options(allegro_windows INTERFACE -static -static-libgcc -static-libstdc++)

add_library(trasa_game STATIC ${game_sources} src/platform_windows.cpp)
target_include_directories(trasa_game PUBLIC src)
target_compile_options(trasa_game PRIVATE ${warnings})
target_link_libraries(trasa_game PUBLIC allegro_windows)

# The icon as the program's resource, named as the library's Windows port looks for it.
set(windows_icon ${TRASA_NATIVE_BUILD}/data_parts/icon.ico)
configure_file(windows/trasa.rc.in ${CMAKE_BINARY_DIR}/trasa.rc @ONLY)
add_executable(trasa WIN32 src/main.cpp ${CMAKE_BINARY_DIR}/trasa.rc)
target_compile_options(trasa PRIVATE ${warnings})
target_link_libraries(trasa PRIVATE trasa_game)
# A player's copy carries no symbol table.
target_link_options(trasa PRIVATE $<$<CONFIG:Release>:-s>)

# The benchmark's floor, a bare program of the same library, to measure the game against.
add_executable(bare_window WIN32 bench/bare_window.cpp)
target_include_directories(bare_window PRIVATE src)
target_link_libraries(bare_window PRIVATE allegro_windows)

# What travels with the program: the data file, byte for byte the native build's, and the
# licences, with Windows line ends.
set(licence_texts ${CMAKE_BINARY_DIR}/LICENSE.txt ${CMAKE_BINARY_DIR}/COPYRIGHT.txt)
add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/elementy.dat ${licence_texts}
    COMMAND ${CMAKE_COMMAND} -E copy ${TRASA_NATIVE_BUILD}/elementy.dat ${CMAKE_BINARY_DIR}
    COMMAND ${CMAKE_COMMAND} -DFROM=${CMAKE_SOURCE_DIR}/LICENSE
            -DTO=${CMAKE_BINARY_DIR}/LICENSE.txt -P ${CMAKE_SOURCE_DIR}/windows/crlf.cmake
    COMMAND ${CMAKE_COMMAND} -DFROM=${CMAKE_SOURCE_DIR}/debian/copyright
            -DTO=${CMAKE_BINARY_DIR}/COPYRIGHT.txt -P ${CMAKE_SOURCE_DIR}/windows/crlf.cmake
    DEPENDS ${TRASA_NATIVE_BUILD}/elementy.dat ${CMAKE_SOURCE_DIR}/LICENSE
            ${CMAKE_SOURCE_DIR}/debian/copyright
    COMMENT "Copying elementy.dat and the licences"
    VERBATIM)

# The installer (NSIS) and the zip, for players who want no installer.
find_program(MAKENSIS makensis REQUIRED)
add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/trasa-setup.exe
    COMMAND ${MAKENSIS} -V2 -DPROGRAM=$<TARGET_FILE:trasa> -DFOLDER=${CMAKE_BINARY_DIR}
            -DICON=${windows_icon} -DVERSION=${PROJECT_VERSION}
            -DOUTPUT=${CMAKE_BINARY_DIR}/trasa-setup.exe ${CMAKE_SOURCE_DIR}/windows/installer.nsi
    DEPENDS trasa ${CMAKE_BINARY_DIR}/elementy.dat ${licence_texts}
            ${CMAKE_SOURCE_DIR}/windows/installer.nsi ${windows_icon}
    COMMENT "Making trasa-setup.exe"
    VERBATIM)
add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/trasa-windows.zip
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/zip
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/zip/Trasa
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:trasa> ${CMAKE_BINARY_DIR}/elementy.dat
            ${licence_texts} ${CMAKE_BINARY_DIR}/zip/Trasa
    COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/zip
            ${CMAKE_COMMAND} -E tar cf ${CMAKE_BINARY_DIR}/trasa-windows.zip --format=zip Trasa
    DEPENDS trasa ${CMAKE_BINARY_DIR}/elementy.dat ${licence_texts}
    COMMENT "Making trasa-windows.zip"
    VERBATIM)
add_custom_target(windows_packages ALL
    DEPENDS ${CMAKE_BINARY_DIR}/trasa-setup.exe ${CMAKE_BINARY_DIR}/trasa-windows.zip)

if(TRASA_TESTS)
    enable_testing()
    include(windows/windows_tests.cmake)
endif()
