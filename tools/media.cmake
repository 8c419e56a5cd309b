# make_sounds: the release's VOC sounds, insert samples and .seq files.
add_executable(make_sounds ${CMAKE_SOURCE_DIR}/tools/media/make_sounds.cpp
  ${CMAKE_SOURCE_DIR}/src/release/voc_file.cpp)
target_include_directories(make_sounds PRIVATE ${CMAKE_SOURCE_DIR}/src)
