# build/home-cd: chess-cd's game directory, installed locally, which also holds the files of its
# disc: everything of build/home, DATAFILE\HARDWARE.CFG (drive D:, installed locally, English),
# the disc's marker DATAFILE\CHESS.EXE and the large opening book BOOKS\LARGE.BOK. chess-cd runs
# there without a disc; with CHESS_CDROM naming the folder, drive D: is the disc.
set(CHESS_HOME_CD_DIR ${CMAKE_BINARY_DIR}/home-cd)
set(CHESS_LARGE_BOOK_SOURCES
  ${CMAKE_SOURCE_DIR}/data/book/openings.pgn ${CMAKE_SOURCE_DIR}/data/book/large.pgn)
add_custom_command(OUTPUT ${CHESS_HOME_CD_DIR}/BOOKS/LARGE.BOK
  COMMAND make_book --book BOOKS\\LARGE.BOK ${CHESS_HOME_CD_DIR} ${CHESS_LARGE_BOOK_SOURCES}
  DEPENDS make_book ${CHESS_LARGE_BOOK_SOURCES}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} VERBATIM)
add_custom_command(OUTPUT ${CHESS_HOME_CD_DIR}/DATAFILE/HARDWARE.CFG
    ${CHESS_HOME_CD_DIR}/DATAFILE/CHESS.EXE
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CHESS_HOME_CD_DIR}/DATAFILE
  # Drive 3 (D:), local install 1, language 0 (English).
  COMMAND sh -c "printf '\\003\\001\\000' > '${CHESS_HOME_CD_DIR}/DATAFILE/HARDWARE.CFG'"
  COMMAND sh -c "printf 'chess-cd disc\\r\\n' > '${CHESS_HOME_CD_DIR}/DATAFILE/CHESS.EXE'"
  VERBATIM)
# The game directory's files are copied again on every build (the copy is small).
add_custom_target(home_cd ALL
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CHESS_HOME_DIR} ${CHESS_HOME_CD_DIR}
  DEPENDS ${CHESS_HOME_CD_DIR}/BOOKS/LARGE.BOK ${CHESS_HOME_CD_DIR}/DATAFILE/HARDWARE.CFG
    ${CHESS_HOME_CD_DIR}/DATAFILE/CHESS.EXE
  VERBATIM)
add_dependencies(home_cd home)
