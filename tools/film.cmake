# make_film: our FLI/FLC writer (the decoder test films and the release's films, drawn with the
# piece painter of tools/pieces and the glyphs of data/font).
add_executable(make_film ${CMAKE_SOURCE_DIR}/tools/film/make_film.cpp
  ${CMAKE_SOURCE_DIR}/tools/film/flc_writer.cpp
  ${CMAKE_SOURCE_DIR}/tools/film/release_films.cpp
  ${CMAKE_SOURCE_DIR}/tools/pieces/piece_shapes.cpp
  ${CMAKE_SOURCE_DIR}/tools/pieces/raster.cpp)
target_include_directories(make_film PRIVATE ${CMAKE_SOURCE_DIR}/tools/film
  ${CMAKE_SOURCE_DIR}/tools/pieces ${CMAKE_SOURCE_DIR}/tools/font)
