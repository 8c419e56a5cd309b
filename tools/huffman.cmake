# makehuf: the Huffman code tree generator (data/huffman/frequencies.txt -> DATAFILE/CHESS.HUF).
add_executable(makehuf ${CMAKE_SOURCE_DIR}/tools/huffman/makehuf.cpp)
