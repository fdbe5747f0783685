# The simulation tests: the game's own routines on a virtual clock, for the native build and
# for the Windows program (run under Wine) and the page (run under node) alike.
# A cross build has the data file a native build made, and the hand-made files the tests write
# built here, with the rest of its tests.
if(NOT TARGET data_files)
    add_custom_target(game_data DEPENDS ${CMAKE_BINARY_DIR}/elementy.dat)
    add_library(data_files STATIC ${PROJECT_SOURCE_DIR}/tests/data_files.cpp)
    target_compile_options(data_files PRIVATE ${warnings})
    target_link_libraries(data_files PUBLIC trasa_game)
endif()

# Library calls that the simulation harness takes over from the game's code.
set(wrapped _install_allegro_version_check install_mouse install_keyboard install_timer
    install_sound set_volume set_gfx_mode set_close_button_callback show_mouse
    enable_hardware_cursor scare_mouse unscare_mouse position_mouse allegro_message
    play_sample blit rest
    _Z11escape_downv) # the game's own escape_down(), so a script can act right before each test
set(wrap_options "")
foreach(symbol IN LISTS wrapped)
    list(APPEND wrap_options "-Wl,--wrap=${symbol}")
endforeach()

add_library(sim_harness STATIC ${PROJECT_SOURCE_DIR}/tests/sim.cpp)
target_link_libraries(sim_harness PUBLIC trasa_game data_files GTest::gtest)
target_compile_options(sim_harness PRIVATE ${warnings})

# Every simulated scenario of one process shares one start-up of the game.
function(add_sim_test name)
    list(TRANSFORM ARGN PREPEND ${PROJECT_SOURCE_DIR}/tests/)
    add_executable(${name} ${ARGN})
    target_compile_options(${name} PRIVATE ${warnings})
    target_link_libraries(${name} PRIVATE sim_harness GTest::gtest)
    target_link_options(${name} PRIVATE ${wrap_options})
    add_dependencies(${name} game_data)
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()

add_sim_test(sim_board sim_main.cpp board_test.cpp)
add_sim_test(sim_route sim_main.cpp route_test.cpp)
add_sim_test(sim_level_loop sim_main.cpp level_loop_test.cpp)
add_sim_test(sim_screens sim_main.cpp screens_test.cpp)
add_sim_test(sim_data_check sim_main.cpp data_check_test.cpp)
# The library's loader itself loses a few bytes of properties on some damaged files it accepts.
set_tests_properties(sim_data_check PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

# The whole game from its real entry routine, in a process of its own (it starts the game).
add_executable(sim_whole_game ${PROJECT_SOURCE_DIR}/tests/whole_game_test.cpp)
target_compile_options(sim_whole_game PRIVATE ${warnings})
target_link_libraries(sim_whole_game PRIVATE sim_harness GTest::gtest_main)
target_link_options(sim_whole_game PRIVATE ${wrap_options})
add_dependencies(sim_whole_game game_data)
add_test(NAME sim_whole_game COMMAND sim_whole_game WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
