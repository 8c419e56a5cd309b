# cp437text: the language sources (UTF-8) to the program's character set.
add_executable(cp437text ${CMAKE_SOURCE_DIR}/tools/text/cp437text.cpp)
target_include_directories(cp437text PRIVATE ${CMAKE_SOURCE_DIR}/tools)
