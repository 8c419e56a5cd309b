# The release's films, sounds and .seq files, made by our own tools (make_film, make_sounds) into
# the CD tree's DATAFILE directory: CHESS_CD_MEDIA_DIR (build/home-cd/DATAFILE).
set(CHESS_CD_MEDIA_DIR ${CMAKE_BINARY_DIR}/home-cd/DATAFILE)
set(CD_FONTS ${CMAKE_SOURCE_DIR}/data/font/8x16-base.txt ${CMAKE_SOURCE_DIR}/data/font/8x16-own.txt)
set(CD_FILMS ${CHESS_CD_MEDIA_DIR}/title1.fli ${CHESS_CD_MEDIA_DIR}/title2.fli
  ${CHESS_CD_MEDIA_DIR}/extro1.fli ${CHESS_CD_MEDIA_DIR}/extro2.fli)
set(CD_SOUNDS ${CHESS_CD_MEDIA_DIR}/sound1.voc ${CHESS_CD_MEDIA_DIR}/sound2.voc
  ${CHESS_CD_MEDIA_DIR}/sound1.seq ${CHESS_CD_MEDIA_DIR}/sound2.seq
  ${CHESS_CD_MEDIA_DIR}/knock.raw ${CHESS_CD_MEDIA_DIR}/chime.raw)
add_custom_command(OUTPUT ${CD_FILMS}
  COMMAND make_film release ${CHESS_CD_MEDIA_DIR} ${CD_FONTS}
  DEPENDS make_film ${CD_FONTS} VERBATIM)
add_custom_command(OUTPUT ${CD_SOUNDS}
  COMMAND make_sounds ${CHESS_CD_MEDIA_DIR}
  DEPENDS make_sounds VERBATIM)
add_custom_target(home_cd_media DEPENDS ${CD_FILMS} ${CD_SOUNDS})
add_dependencies(home home_cd_media)
