# DATAFILE/8X16.FON from the glyph texts (the converted console font and our own glyphs).
chess_home_generated(font
  OUTPUTS ${CHESS_HOME_DIR}/DATAFILE/8X16.FON
  COMMAND makefont ${CHESS_HOME_DIR}/DATAFILE/8X16.FON
          ${CMAKE_SOURCE_DIR}/data/font/8x16-base.txt ${CMAKE_SOURCE_DIR}/data/font/8x16-own.txt
  DEPENDS makefont ${CMAKE_SOURCE_DIR}/data/font/8x16-base.txt
          ${CMAKE_SOURCE_DIR}/data/font/8x16-own.txt)
