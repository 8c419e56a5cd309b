# DATAFILE/CHESS.HUF from the byte frequencies of the version-6 records of a corpus of real
# games (made once with `chesstool huffstats`, kept in data/huffman/frequencies.txt).
chess_home_generated(huffman
  OUTPUTS ${CHESS_HOME_DIR}/DATAFILE/CHESS.HUF
  COMMAND makehuf ${CMAKE_SOURCE_DIR}/data/huffman/frequencies.txt
          ${CHESS_HOME_DIR}/DATAFILE/CHESS.HUF
  DEPENDS makehuf ${CMAKE_SOURCE_DIR}/data/huffman/frequencies.txt)
