# The Windows program as players get it: trasa.exe with the game's icon as its resource (named as
# the library's Windows port looks for it), the data file and the licences beside it, the
# installer trasa-setup.exe and trasa-windows.zip.
set(windows_icon ${TRASA_NATIVE_BUILD}/data_parts/icon.ico)
configure_file(windows/trasa.rc.in ${CMAKE_BINARY_DIR}/trasa.rc @ONLY)
target_sources(trasa PRIVATE ${CMAKE_BINARY_DIR}/trasa.rc)

# The licences, with Windows line ends.
set(licence_texts ${CMAKE_BINARY_DIR}/LICENSE.txt ${CMAKE_BINARY_DIR}/COPYRIGHT.txt)
add_custom_command(
    OUTPUT ${licence_texts}
    COMMAND ${CMAKE_COMMAND} -DFROM=${CMAKE_SOURCE_DIR}/LICENSE
            -DTO=${CMAKE_BINARY_DIR}/LICENSE.txt -P ${CMAKE_SOURCE_DIR}/windows/crlf.cmake
    COMMAND ${CMAKE_COMMAND} -DFROM=${CMAKE_SOURCE_DIR}/debian/copyright
            -DTO=${CMAKE_BINARY_DIR}/COPYRIGHT.txt -P ${CMAKE_SOURCE_DIR}/windows/crlf.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/debian/copyright
    COMMENT "Copying the licences"
    VERBATIM)

# The installer (NSIS) and the zip, for players who want no installer.
find_program(MAKENSIS makensis REQUIRED)
add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/trasa-setup.exe
    COMMAND ${MAKENSIS} -V2 -DPROGRAM=$<TARGET_FILE:trasa> -DFOLDER=${CMAKE_BINARY_DIR}
            -DICON=${windows_icon} -DVERSION=${PROJECT_VERSION} -DDATA=${data_file_name}
            -DOUTPUT=${CMAKE_BINARY_DIR}/trasa-setup.exe ${CMAKE_SOURCE_DIR}/windows/installer.nsi
    DEPENDS trasa ${CMAKE_BINARY_DIR}/${data_file_name} ${licence_texts}
            ${CMAKE_SOURCE_DIR}/windows/installer.nsi ${windows_icon}
    COMMENT "Making trasa-setup.exe"
    VERBATIM)
add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/trasa-windows.zip
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/zip
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/zip/Trasa
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:trasa> ${CMAKE_BINARY_DIR}/${data_file_name}
            ${licence_texts} ${CMAKE_BINARY_DIR}/zip/Trasa
    COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/zip
            ${CMAKE_COMMAND} -E tar cf ${CMAKE_BINARY_DIR}/trasa-windows.zip --format=zip Trasa
    DEPENDS trasa ${CMAKE_BINARY_DIR}/${data_file_name} ${licence_texts}
    COMMENT "Making trasa-windows.zip"
    VERBATIM)
add_custom_target(windows_packages ALL
    DEPENDS ${CMAKE_BINARY_DIR}/trasa-setup.exe ${CMAKE_BINARY_DIR}/trasa-windows.zip)
