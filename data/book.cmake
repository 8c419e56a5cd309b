# DATAFILE\OPENING.BOK and DATAFILE\langopen.txt, built from data/book/openings.pgn by
# tools/make_book.cpp with the program's own book writer.
chess_home_generated(book
  OUTPUTS ${CHESS_HOME_DIR}/DATAFILE/OPENING.BOK ${CHESS_HOME_DIR}/DATAFILE/langopen.txt
  COMMAND make_book ${CMAKE_SOURCE_DIR}/data/book/openings.pgn ${CHESS_HOME_DIR}
  DEPENDS make_book ${CMAKE_SOURCE_DIR}/data/book/openings.pgn)
