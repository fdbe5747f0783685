# The facts the build shares with the game, each read from its one owner so that no build file
# writes one out again: the data file's name from the game's header, the release's version and
# date from the package's changelog, which records every release; and the icon's sizes.
set(facts_header ${CMAKE_CURRENT_LIST_DIR}/../src/globals.h)
set(facts_changelog ${CMAKE_CURRENT_LIST_DIR}/../debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${facts_header}
             ${facts_changelog})

file(STRINGS ${facts_header} line REGEX "constexpr const char\\* data_file_name = ")
if(NOT line MATCHES "data_file_name = \"([^\"]+)\"")
    message(FATAL_ERROR "src/globals.h names no data_file_name")
endif()
set(data_file_name ${CMAKE_MATCH_1})

# The newest entry comes first: "trasa (VERSION) ...", then its sign-off line with the date.
file(STRINGS ${facts_changelog} lines LIMIT_COUNT 40)
list(GET lines 0 heading)
if(NOT heading MATCHES "^trasa \\(([0-9]+\\.[0-9]+)\\) ")
    message(FATAL_ERROR "debian/changelog does not begin with a release of trasa: ${heading}")
endif()
set(game_version ${CMAKE_MATCH_1})
set(release_date "")
foreach(line IN LISTS lines)
    if(line MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
        set(day ${CMAKE_MATCH_1})
        set(year ${CMAKE_MATCH_3})
        set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
        list(FIND months ${CMAKE_MATCH_2} month)
        math(EXPR month "${month} + 1")
        string(LENGTH "${day}" day_digits)
        if(day_digits EQUAL 1)
            set(day 0${day})
        endif()
        if(month LESS 10)
            set(month 0${month})
        endif()
        set(release_date ${year}-${month}-${day})
        break()
    endif()
endforeach()
if(release_date STREQUAL "")
    message(FATAL_ERROR "debian/changelog's newest release has no sign-off line with its date")
endif()

# The icon as PNG files, drawn by make_data at each size: the desktop's (icon.png), then the
# page's own (icon-SIZE.png), the first of these its touch icon. The install, the page and its
# manifest name them from here.
set(desktop_icon_size 64)
set(page_icon_sizes 192 512)
list(GET page_icon_sizes 0 touch_icon_size)
set(page_icon_names "")
foreach(size IN LISTS page_icon_sizes)
    list(APPEND page_icon_names icon-${size}.png)
endforeach()
