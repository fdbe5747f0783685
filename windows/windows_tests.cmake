# The Windows program's tests: the simulation tests built for Windows and run under Wine, and
# the real program under Wine on Xvfb (tests/real/test_windows.py).
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
