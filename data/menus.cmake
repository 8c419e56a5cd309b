# DATAFILE/eng.mnu and DATAFILE/engdb.mnu, the English menu bars of the main and the database
# screen (data/eng/*.mnu, copied as written).
foreach(menu eng engdb)
  chess_home_generated(menu_${menu}
    OUTPUTS ${CHESS_HOME_DIR}/DATAFILE/${menu}.mnu
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/data/eng/${menu}.mnu
            ${CHESS_HOME_DIR}/DATAFILE/${menu}.mnu
    DEPENDS ${CMAKE_SOURCE_DIR}/data/eng/${menu}.mnu)
endforeach()
