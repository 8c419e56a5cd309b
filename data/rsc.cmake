# DATAFILE/eng.rsc, the English resource file: the forms of data/eng/forms.txt and the messages
# of data/eng/messages.txt.
set(ENG_FORMS_SOURCE ${CMAKE_SOURCE_DIR}/data/eng/forms.txt)
chess_home_generated(eng_rsc
  OUTPUTS ${CHESS_HOME_DIR}/DATAFILE/eng.rsc
  COMMAND makersc ${CHESS_HOME_DIR}/DATAFILE/eng.rsc ${CMAKE_SOURCE_DIR}/data/eng/messages.txt ${ENG_FORMS_SOURCE}
  DEPENDS makersc ${CMAKE_SOURCE_DIR}/data/eng/messages.txt ${ENG_FORMS_SOURCE})
