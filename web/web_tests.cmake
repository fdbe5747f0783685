# The page's tests: the simulation tests built with emscripten and run under node (the tool
# chain's emulator), the port's rest and sound under node, and the real page in real browsers on Xvfb
# (tests/real/test_web.py).
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The simulation reads and writes the test folder's files as they are, under node.
add_link_options("SHELL:-s ENVIRONMENT=node" "SHELL:-s NODERAWFS=1" "SHELL:-s EXIT_RUNTIME=1")
include(tests/sim_tests.cmake)

# The port's rest and the page side's sleep, under node on the real clock, with no game.
add_executable(page_wake ${CMAKE_SOURCE_DIR}/tests/page_wake_test.cpp)
target_compile_options(page_wake PRIVATE ${warnings})
target_link_libraries(page_wake PRIVATE allegro_web)
add_test(NAME page_wake COMMAND page_wake)

# The port's sound through its worklet processor, under node with an audio output of the test's own.
add_executable(page_sound ${CMAKE_SOURCE_DIR}/tests/page_sound_test.cpp)
target_compile_options(page_sound PRIVATE ${warnings})
target_link_libraries(page_sound PRIVATE allegro_web)
target_link_options(page_sound PRIVATE "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/tests/page_sound_output.js")
set_property(TARGET page_sound PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/tests/page_sound_output.js)
add_test(NAME page_sound COMMAND page_sound)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME real_web
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/real/test_web.py -v
         WORKING_DIRECTORY ${TRASA_NATIVE_BUILD})
set_tests_properties(real_web PROPERTIES
    ENVIRONMENT "TRASA_BUILD=${TRASA_NATIVE_BUILD};TRASA_SOURCE=${CMAKE_SOURCE_DIR};TRASA_PAGE=${CMAKE_BINARY_DIR}"
    TIMEOUT 900 RUN_SERIAL TRUE)
