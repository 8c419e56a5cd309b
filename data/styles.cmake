# The default style and the styles that come with the program (see tools/make_styles.cpp).
set(STYLE_FILES DATAFILE/CHESS.STY STYLES/AGGRESIV.STY STYLES/DEFENSIV.STY STYLES/POSITION.STY
  STYLES/MATERIAL.STY STYLES/TACTICAL.STY)
list(TRANSFORM STYLE_FILES PREPEND ${CHESS_HOME_DIR}/)
chess_home_generated(styles
  OUTPUTS ${STYLE_FILES}
  COMMAND make_styles ${CHESS_HOME_DIR}
  DEPENDS make_styles)
