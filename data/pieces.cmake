# The piece sets: PIECES/marb.2ds, PIECES/wood.2ds, PIECES/staunt.3ds (the marble 3D set, under
# the name the default profile chooses), PIECES/wood.3ds and DATAFILE/BWPIECES.MON.
chess_home_generated(pieces
  OUTPUTS ${CHESS_HOME_DIR}/PIECES/marb.2ds ${CHESS_HOME_DIR}/PIECES/wood.2ds
          ${CHESS_HOME_DIR}/DATAFILE/BWPIECES.MON
          ${CHESS_HOME_DIR}/PIECES/staunt.3ds ${CHESS_HOME_DIR}/PIECES/wood.3ds
  COMMAND makepieces ${CHESS_HOME_DIR}
          ${CMAKE_SOURCE_DIR}/data/font/8x16-base.txt ${CMAKE_SOURCE_DIR}/data/font/8x16-own.txt
  DEPENDS makepieces ${CMAKE_SOURCE_DIR}/data/font/8x16-base.txt
          ${CMAKE_SOURCE_DIR}/data/font/8x16-own.txt)
