# DATAFILE/enghelp.txt and DATAFILE/engpres.txt, the English help and presentation texts of the
# help viewer (data/eng/*.txt, copied as written: CR LF line ends, see .gitattributes).
foreach(text enghelp engpres)
  chess_home_generated(help_${text}
    OUTPUTS ${CHESS_HOME_DIR}/DATAFILE/${text}.txt
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/data/eng/${text}.txt
            ${CHESS_HOME_DIR}/DATAFILE/${text}.txt
    DEPENDS ${CMAKE_SOURCE_DIR}/data/eng/${text}.txt)
endforeach()
