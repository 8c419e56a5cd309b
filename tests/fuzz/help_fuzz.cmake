# Fuzz target of the help reader: the seeded mutation loop linked to the program's code (built
# with the asan preset it is sanitized too), drawing on the headless board screen. Seeds: the
# English help text and a file of malformed markup (huge anchor numbers, more than 100 links,
# stray '#'). A short run is a unit test; a longer one runs under the long label.
set(HELP_FUZZ_SEEDS ${FUZZ_DIR}/seed_help.txt ${CMAKE_SOURCE_DIR}/data/eng/enghelp.txt)
add_executable(fuzz_help_loop ${FUZZ_DIR}/help_fuzz.cpp ${FUZZ_DIR}/mutation_main.cpp)
chess_test_support(std)
target_link_libraries(fuzz_help_loop PRIVATE chesstestsupport_std)
target_include_directories(fuzz_help_loop PRIVATE ${FUZZ_DIR})
add_dependencies(fuzz_help_loop home)
add_test(NAME fuzz.help_reader COMMAND fuzz_help_loop 20000 ${HELP_FUZZ_SEEDS})
long_fuzz_runs(runs 50000)
add_test(NAME fuzz.help_reader_long COMMAND fuzz_help_loop ${runs} ${HELP_FUZZ_SEEDS})
set_tests_properties(fuzz.help_reader PROPERTIES LABELS unit TIMEOUT 120
  ENVIRONMENT "CHESS_PLATFORM=headless")
set_tests_properties(fuzz.help_reader_long PROPERTIES LABELS long TIMEOUT 900
  ENVIRONMENT "CHESS_PLATFORM=headless")
