# makepieces: renders the 2D piece sets and the black-and-white set from vector shapes.
add_executable(makepieces
  ${CMAKE_SOURCE_DIR}/tools/pieces/makepieces.cpp
  ${CMAKE_SOURCE_DIR}/tools/pieces/artwork.cpp
  ${CMAKE_SOURCE_DIR}/tools/pieces/piece_shapes.cpp
  ${CMAKE_SOURCE_DIR}/tools/pieces/raster.cpp
  ${CMAKE_SOURCE_DIR}/tools/pieces/render3d.cpp)
target_include_directories(makepieces PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tools/pieces)
target_link_libraries(makepieces PRIVATE PNG::PNG)
