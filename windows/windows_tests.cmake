# The Windows program's tests: the simulation tests built for Windows and run under Wine (the
# tool chain's emulator), and the real program under Wine on Xvfb (tests/real/test_windows.py).
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Wine's prefix for every test, made by the first (wine_prefix) and kept between runs; no
# window manager's dialogs, no .NET or web engine to install, and no debugging chatter.
set(wine_prefix ${CMAKE_BINARY_DIR}/wine)
set(wine_env WINEPREFIX=${wine_prefix} WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml=")

# The simulation runs without a window: console programs with a plain main, whose output Wine
# passes on.
include(tests/sim_tests.cmake)
target_compile_definitions(sim_harness PUBLIC ALLEGRO_NO_MAGIC_MAIN)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME wine_prefix
         COMMAND ${CMAKE_COMMAND} -E env ${wine_env} sh -c "wineboot -i && wineserver -w")
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
get_property(sim_tests DIRECTORY PROPERTY TESTS)
list(REMOVE_ITEM sim_tests wine_prefix)
foreach(name IN LISTS sim_tests)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 900
                         ENVIRONMENT "${wine_env}")
endforeach()

set(native_tests ${TRASA_NATIVE_BUILD}/tests)
add_test(NAME real_windows
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/real/test_windows.py -v
         WORKING_DIRECTORY ${TRASA_NATIVE_BUILD})
set_tests_properties(real_windows PROPERTIES
    ENVIRONMENT "TRASA_BUILD=${TRASA_NATIVE_BUILD};TRASA_SOURCE=${CMAKE_SOURCE_DIR};TRASA_GAME=$<TARGET_FILE:trasa>;TRASA_WINDOW_FACTS=${native_tests}/window_facts;TRASA_SEND_CLOSE=${native_tests}/send_close"
    FIXTURES_REQUIRED wine TIMEOUT 900 RUN_SERIAL TRUE)
