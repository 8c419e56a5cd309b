# make_book: the opening book and the opening names from the repertoire in data/book/.
add_executable(make_book ${CMAKE_SOURCE_DIR}/tools/make_book.cpp)
target_link_libraries(make_book PRIVATE chesscore_std)
target_include_directories(make_book PRIVATE ${CMAKE_SOURCE_DIR}/tools)
