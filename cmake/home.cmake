# build/home: the game directory (DATAFILE, PIECES, BOOKS, STYLES, DATABASE) assembled from
# data/ at build time. Plain files under data/home/ are copied as they are; generated files are
# added by the generators' own data/*.cmake with chess_home_generated().
file(MAKE_DIRECTORY ${CHESS_HOME_DIR}/DATAFILE ${CHESS_HOME_DIR}/PIECES ${CHESS_HOME_DIR}/BOOKS
  ${CHESS_HOME_DIR}/STYLES ${CHESS_HOME_DIR}/DATABASE)

file(GLOB_RECURSE HOME_PLAIN_FILES CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/data/home
  ${CMAKE_SOURCE_DIR}/data/home/*)
set(HOME_PLAIN_OUTPUTS "")
foreach(rel ${HOME_PLAIN_FILES})
  add_custom_command(OUTPUT ${CHESS_HOME_DIR}/${rel}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/data/home/${rel}
            ${CHESS_HOME_DIR}/${rel}
    DEPENDS ${CMAKE_SOURCE_DIR}/data/home/${rel})
  list(APPEND HOME_PLAIN_OUTPUTS ${CHESS_HOME_DIR}/${rel})
endforeach()
add_custom_target(home_plain DEPENDS ${HOME_PLAIN_OUTPUTS})
add_dependencies(home home_plain)

# chess_home_generated(NAME OUTPUTS out... COMMAND cmd... DEPENDS dep...): a generator whose
# outputs land in build/home; it becomes part of the `home` target.
function(chess_home_generated name)
  cmake_parse_arguments(G "" "" "OUTPUTS;COMMAND;DEPENDS" ${ARGN})
  add_custom_command(OUTPUT ${G_OUTPUTS} COMMAND ${G_COMMAND} DEPENDS ${G_DEPENDS}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} VERBATIM)
  add_custom_target(home_${name} DEPENDS ${G_OUTPUTS})
  add_dependencies(home home_${name})
endfunction()
