# make_styles: writes DATAFILE\CHESS.STY and the STYLES\*.STY files with the program's own
# style writer.
add_executable(make_styles ${CMAKE_SOURCE_DIR}/tools/make_styles.cpp)
target_link_libraries(make_styles PRIVATE chesscore_std)
