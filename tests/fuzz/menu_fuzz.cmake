# Fuzz target of the menu-file reader, built like the resource loader's (fuzz.cmake): a libFuzzer
# program from the reader's source alone with clang-14, else the seeded mutation loop linked to
# the program's code. Seeds: the English menu files and a file of every construct. A short run
# is a unit test; a longer one runs under the long label.
set(MENU_FUZZ_SEEDS ${FUZZ_DIR}/seed_menu.mnu ${CMAKE_SOURCE_DIR}/data/eng/eng.mnu
  ${CMAKE_SOURCE_DIR}/data/eng/engdb.mnu)
if(CLANGXX_14 AND FUZZER_RUNTIME)
  set(MENU_FUZZ_BIN ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/fuzz_menu)
  set(MENU_FUZZ_SOURCES ${CMAKE_SOURCE_DIR}/src/ui/menu_file.cpp ${FUZZ_DIR}/menu_fuzz.cpp
    ${FUZZ_DIR}/menu_fuzz_stubs.cpp)
  add_custom_command(OUTPUT ${MENU_FUZZ_BIN}
    COMMAND ${CLANGXX_14} -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined
            -fno-sanitize-recover=undefined -I${CMAKE_SOURCE_DIR}/src ${MENU_FUZZ_SOURCES} -o ${MENU_FUZZ_BIN}
    DEPENDS ${MENU_FUZZ_SOURCES} ${CMAKE_SOURCE_DIR}/src/ui/menu_bar.h ${CMAKE_SOURCE_DIR}/src/ui/font.h
    VERBATIM)
  add_custom_target(fuzz_menu ALL DEPENDS ${MENU_FUZZ_BIN})
  string(REPLACE ";" "," MENU_SEED_LIST "${MENU_FUZZ_SEEDS}")
  set(MENU_FUZZ_ARGS -seed=1 -max_len=8192 -dict=${FUZZ_DIR}/menu.dict -seed_inputs=${MENU_SEED_LIST})
  add_test(NAME fuzz.menu_reader COMMAND ${MENU_FUZZ_BIN} ${MENU_FUZZ_ARGS} -runs=30000)
  add_test(NAME fuzz.menu_reader_long COMMAND ${MENU_FUZZ_BIN} ${MENU_FUZZ_ARGS} -max_total_time=${CHESS_LONG_FUZZ_SECONDS})
else()
  add_executable(fuzz_menu_loop ${FUZZ_DIR}/menu_fuzz.cpp ${FUZZ_DIR}/mutation_main.cpp)
  target_link_libraries(fuzz_menu_loop PRIVATE chesscore_std)
  add_test(NAME fuzz.menu_reader COMMAND fuzz_menu_loop 20000 ${MENU_FUZZ_SEEDS})
  long_fuzz_runs(runs 2000000)
  add_test(NAME fuzz.menu_reader_long COMMAND fuzz_menu_loop ${runs} ${MENU_FUZZ_SEEDS})
endif()
set_tests_properties(fuzz.menu_reader PROPERTIES LABELS unit TIMEOUT 120)
set_tests_properties(fuzz.menu_reader_long PROPERTIES LABELS long TIMEOUT 900)
