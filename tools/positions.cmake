# make_positions: the test-position files from the EPD sources in data/positions/.
add_executable(make_positions ${CMAKE_SOURCE_DIR}/tools/make_positions.cpp)
target_link_libraries(make_positions PRIVATE chesscore_std)
