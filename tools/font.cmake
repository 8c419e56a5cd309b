# makefont: the bitmap font generator (data/font/*.txt -> DATAFILE/8X16.FON).
add_executable(makefont ${CMAKE_SOURCE_DIR}/tools/font/makefont.cpp)
target_include_directories(makefont PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tools/font)
