# The English message source (data/eng/messages.txt) is built into the program, where
# message_text() reads it, until the language resource file compiled from it takes its place.
set(ENG_MESSAGES_SOURCE ${CMAKE_SOURCE_DIR}/data/eng/messages.txt)
set(ENG_MESSAGES_CPP ${CMAKE_BINARY_DIR}/generated/english_messages.cpp)
add_custom_command(OUTPUT ${ENG_MESSAGES_CPP}
  COMMAND ${CMAKE_COMMAND} -DIN=${ENG_MESSAGES_SOURCE} -DOUT=${ENG_MESSAGES_CPP}
          -DNAME=kEnglishMessageSource -P ${CMAKE_SOURCE_DIR}/cmake/embed_text.cmake
  DEPENDS ${ENG_MESSAGES_SOURCE} ${CMAKE_SOURCE_DIR}/cmake/embed_text.cmake
  VERBATIM)
add_custom_target(english_messages DEPENDS ${ENG_MESSAGES_CPP})
foreach(cfg std black cd)
  target_sources(chesscore_${cfg} PRIVATE ${ENG_MESSAGES_CPP})
  add_dependencies(chesscore_${cfg} english_messages)
endforeach()
