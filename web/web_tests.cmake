# The page's tests: the simulation tests built with emscripten and run under node (the tool
# chain's emulator), and the real page in real browsers on Xvfb (tests/real/test_web.py).
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The simulation reads and writes the test folder's files as they are, under node.
add_link_options("SHELL:-s ENVIRONMENT=node" "SHELL:-s NODERAWFS=1" "SHELL:-s EXIT_RUNTIME=1")
include(tests/sim_tests.cmake)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME real_web
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/real/test_web.py -v
         WORKING_DIRECTORY ${TRASA_NATIVE_BUILD})
set_tests_properties(real_web PROPERTIES
    ENVIRONMENT "TRASA_BUILD=${TRASA_NATIVE_BUILD};TRASA_SOURCE=${CMAKE_SOURCE_DIR};TRASA_PAGE=${CMAKE_BINARY_DIR}"
    TIMEOUT 900 RUN_SERIAL TRUE)
