# The files of each language (eng, ger, fre, spa) from its sources in data/<lang>/, written in
# UTF-8 and converted to the program's character set (CP437) by cp437text:
#   DATAFILE/<lang>.rsc     the resource file: forms.txt and messages.txt through makersc
#   DATAFILE/<lang>.mnu, <lang>db.mnu          the menu bars
#   DATAFILE/<lang>help.txt, <lang>pres.txt    the help and presentation texts (CR LF)
# A language whose directory lacks one of these sources is not built. Its opening names come
# with the book below; its piece-set lists are plain files in data/home/PIECES.
set(CHESS_LANGUAGE_CODES eng ger fre spa)
set(CHESS_LANGUAGES "")
set(LANGUAGE_GEN_DIR ${CMAKE_BINARY_DIR}/generated/languages)
set(DATAFILE_DIR ${CHESS_HOME_DIR}/DATAFILE)

function(language_sources_complete lang out)
  set(complete TRUE)
  foreach(name forms.txt messages.txt ${lang}.mnu ${lang}db.mnu ${lang}help.txt ${lang}pres.txt)
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/data/${lang}/${name})
      set(complete FALSE)
    endif()
  endforeach()
  set(${out} ${complete} PARENT_SCOPE)
endfunction()

foreach(lang ${CHESS_LANGUAGE_CODES})
  language_sources_complete(${lang} complete)
  if(NOT complete)
    message(STATUS "Language ${lang}: sources missing in data/${lang}, not built")
    continue()
  endif()
  list(APPEND CHESS_LANGUAGES ${lang})
  set(src ${CMAKE_SOURCE_DIR}/data/${lang})
  set(gen ${LANGUAGE_GEN_DIR}/${lang})
  file(MAKE_DIRECTORY ${gen})
  foreach(part messages forms)
    add_custom_command(OUTPUT ${gen}/${part}.txt
      COMMAND cp437text --escape ${src}/${part}.txt ${gen}/${part}.txt
      DEPENDS cp437text ${src}/${part}.txt VERBATIM)
  endforeach()
  chess_home_generated(${lang}_rsc
    OUTPUTS ${DATAFILE_DIR}/${lang}.rsc
    COMMAND makersc ${DATAFILE_DIR}/${lang}.rsc ${gen}/messages.txt ${gen}/forms.txt
    DEPENDS makersc ${gen}/messages.txt ${gen}/forms.txt)
  foreach(menu ${lang} ${lang}db)
    chess_home_generated(menu_${menu}
      OUTPUTS ${DATAFILE_DIR}/${menu}.mnu
      COMMAND cp437text ${src}/${menu}.mnu ${DATAFILE_DIR}/${menu}.mnu
      DEPENDS cp437text ${src}/${menu}.mnu)
  endforeach()
  foreach(text ${lang}help ${lang}pres)
    chess_home_generated(help_${text}
      OUTPUTS ${DATAFILE_DIR}/${text}.txt
      COMMAND cp437text --dos ${src}/${text}.txt ${DATAFILE_DIR}/${text}.txt
      DEPENDS cp437text ${src}/${text}.txt)
  endforeach()
endforeach()
message(STATUS "Languages built: ${CHESS_LANGUAGES}")

# DATAFILE\OPENING.BOK and the opening names DATAFILE\<lang>open.txt of every language built,
# made from data/book/openings.pgn by tools/make_book.cpp with the program's own book writer.
# Another language's names come from its table data/<lang>/openings.txt (English name, a tab,
# the translated name); a name the table lacks stays English.
set(BOOK_OUTPUTS ${DATAFILE_DIR}/OPENING.BOK)
set(BOOK_ARGUMENTS "")
set(BOOK_DEPENDS make_book ${CMAKE_SOURCE_DIR}/data/book/openings.pgn)
foreach(lang ${CHESS_LANGUAGES})
  list(APPEND BOOK_OUTPUTS ${DATAFILE_DIR}/${lang}open.txt)
  set(table ${CMAKE_SOURCE_DIR}/data/${lang}/openings.txt)
  if(NOT lang STREQUAL "eng" AND EXISTS ${table})
    list(APPEND BOOK_ARGUMENTS ${lang}=${table})
    list(APPEND BOOK_DEPENDS ${table})
  else()
    list(APPEND BOOK_ARGUMENTS ${lang})
  endif()
endforeach()
chess_home_generated(book
  OUTPUTS ${BOOK_OUTPUTS}
  COMMAND make_book ${CMAKE_SOURCE_DIR}/data/book/openings.pgn ${CHESS_HOME_DIR} ${BOOK_ARGUMENTS}
  DEPENDS ${BOOK_DEPENDS})
