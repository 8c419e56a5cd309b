# make_film: our FLI/FLC writer (the decoder test films; the release films later).
add_executable(make_film ${CMAKE_SOURCE_DIR}/tools/film/make_film.cpp
  ${CMAKE_SOURCE_DIR}/tools/film/flc_writer.cpp)
target_include_directories(make_film PRIVATE ${CMAKE_SOURCE_DIR}/tools/film)
