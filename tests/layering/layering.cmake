# The include direction: platform <- system <- engine <- games <- ui <- control <- app (release
# beside control). chess_layering_test(<room> <room it must not include>...) adds a unit test
# that fails when a file under src/<room> includes a header of one of the other rooms.
function(chess_layering_test room)
  list(JOIN ARGN "," forbidden)
  add_test(NAME layering.${room}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DROOM=${room}
            -DFORBIDDEN=${forbidden} -P ${CMAKE_CURRENT_LIST_DIR}/check_includes.cmake)
  set_tests_properties(layering.${room} PROPERTIES LABELS unit)
endfunction()

chess_layering_test(engine games ui control release app)

# The check itself: a fixture engine file that includes a control header must fail it.
add_test(NAME layering.check_finds_an_upward_include
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_CURRENT_LIST_DIR}/fixture -DROOM=engine
          -DFORBIDDEN=games,ui,control -P ${CMAKE_CURRENT_LIST_DIR}/check_includes.cmake)
set_tests_properties(layering.check_finds_an_upward_include PROPERTIES
  LABELS unit PASS_REGULAR_EXPRESSION "src/engine/upward.cpp includes control/controller.h")
