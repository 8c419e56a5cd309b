# DATAFILE\BT2630.pos (the rating test) and DATAFILE\new.pos (the test suite), written by
# tools/make_positions.cpp from the EPD sources in data/positions/.
chess_home_generated(bt2630_positions
  OUTPUTS ${CHESS_HOME_DIR}/DATAFILE/BT2630.pos
  COMMAND make_positions ${CMAKE_SOURCE_DIR}/data/positions/bt2630.epd ${CHESS_HOME_DIR}
          DATAFILE\\BT2630.pos "BT=2630 BT-2630 test positions"
  DEPENDS make_positions ${CMAKE_SOURCE_DIR}/data/positions/bt2630.epd)
chess_home_generated(new_positions
  OUTPUTS ${CHESS_HOME_DIR}/DATAFILE/new.pos
  COMMAND make_positions ${CMAKE_SOURCE_DIR}/data/positions/new.epd ${CHESS_HOME_DIR}
          DATAFILE\\new.pos "Test positions"
  DEPENDS make_positions ${CMAKE_SOURCE_DIR}/data/positions/new.epd)
