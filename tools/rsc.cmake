# makersc: the language resource compiler (data/<lang>/forms.txt and messages.txt -> .rsc).
add_executable(makersc ${CMAKE_SOURCE_DIR}/tools/rsc/makersc.cpp
  ${CMAKE_SOURCE_DIR}/src/games/message_source_parse.cpp)
target_include_directories(makersc PRIVATE ${CMAKE_SOURCE_DIR}/src)
