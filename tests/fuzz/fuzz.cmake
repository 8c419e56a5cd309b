# Fuzz target of the resource file loader. With clang-14 and its libFuzzer runtime: a libFuzzer
# program (address and undefined-behaviour sanitizers) built from the loader's sources alone;
# otherwise a seeded mutation loop over the same target, linked to the program's code (built
# with the asan preset it is sanitized too). Seeds: eng.rsc and a small file of every object
# type compiled from tests/fuzz/seed_forms.txt. A few-second run is a unit test; a longer one
# (bounded by time) runs under the long label.
set(FUZZ_DIR ${CMAKE_SOURCE_DIR}/tests/fuzz)
# The long label runs each libFuzzer target this many seconds (CI runs it briefly; raise it for
# a real fuzzing session). The mutation loops take iteration counts that last about as long on
# this machine, multiplied by CHESS_LONG_FUZZ_SCALE for a longer session.
set(CHESS_LONG_FUZZ_SECONDS 30 CACHE STRING "Seconds of each long libFuzzer run")
set(CHESS_LONG_FUZZ_SCALE 1 CACHE STRING "Multiplier of the long mutation loops' iteration counts")
# long_fuzz_runs(VAR N): N iterations times the scale.
function(long_fuzz_runs var n)
  math(EXPR runs "${n} * ${CHESS_LONG_FUZZ_SCALE}")
  set(${var} ${runs} PARENT_SCOPE)
endfunction()
set(FUZZ_SEED ${CMAKE_BINARY_DIR}/fuzz/seed.rsc)
add_custom_command(OUTPUT ${FUZZ_SEED}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fuzz
  COMMAND makersc ${FUZZ_SEED} ${FUZZ_DIR}/seed_messages.txt ${FUZZ_DIR}/seed_forms.txt
  DEPENDS makersc ${FUZZ_DIR}/seed_messages.txt ${FUZZ_DIR}/seed_forms.txt)
set(FUZZ_SEEDS ${FUZZ_SEED} ${CHESS_HOME_DIR}/DATAFILE/eng.rsc)

find_program(CLANGXX_14 clang++-14)
file(GLOB FUZZER_RUNTIME /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a)
if(CLANGXX_14 AND FUZZER_RUNTIME)
  set(FUZZ_BIN ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/fuzz_rsc)
  set(FUZZ_SOURCES ${CMAKE_SOURCE_DIR}/src/ui/resources.cpp
    ${CMAKE_SOURCE_DIR}/src/games/message_formats.cpp
    ${CMAKE_SOURCE_DIR}/src/system/checked_format.cpp
    ${FUZZ_DIR}/rsc_fuzz.cpp ${FUZZ_DIR}/fuzz_stubs.cpp)
  file(GLOB FUZZ_HEADERS ${CMAKE_SOURCE_DIR}/src/ui/*.h ${CMAKE_SOURCE_DIR}/src/games/message_*.h
    ${CMAKE_SOURCE_DIR}/src/system/checked_format.h)
  add_custom_command(OUTPUT ${FUZZ_BIN}
    COMMAND ${CLANGXX_14} -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined
            -fno-sanitize-recover=undefined -I${CMAKE_SOURCE_DIR}/src ${FUZZ_SOURCES} -o ${FUZZ_BIN}
    DEPENDS ${FUZZ_SOURCES} ${FUZZ_HEADERS} VERBATIM)
  add_custom_target(fuzz_rsc ALL DEPENDS ${FUZZ_BIN} ${FUZZ_SEED})
  add_dependencies(fuzz_rsc home)
  string(REPLACE ";" "," FUZZ_SEED_LIST "${FUZZ_SEEDS}")
  set(FUZZ_ARGS -seed=1 -max_len=65536 -seed_inputs=${FUZZ_SEED_LIST})
  add_test(NAME fuzz.rsc_loader COMMAND ${FUZZ_BIN} ${FUZZ_ARGS} -runs=30000)
  add_test(NAME fuzz.rsc_loader_long COMMAND ${FUZZ_BIN} ${FUZZ_ARGS} -max_total_time=${CHESS_LONG_FUZZ_SECONDS})
else()
  add_executable(fuzz_rsc_loop ${FUZZ_DIR}/rsc_fuzz.cpp ${FUZZ_DIR}/mutation_main.cpp ${FUZZ_SEED})
  target_link_libraries(fuzz_rsc_loop PRIVATE chesscore_std)
  add_dependencies(fuzz_rsc_loop home)
  add_test(NAME fuzz.rsc_loader COMMAND fuzz_rsc_loop 20000 ${FUZZ_SEEDS})
  long_fuzz_runs(runs 2000000)
  add_test(NAME fuzz.rsc_loader_long COMMAND fuzz_rsc_loop ${runs} ${FUZZ_SEEDS})
endif()
set_tests_properties(fuzz.rsc_loader PROPERTIES LABELS unit TIMEOUT 120)
set_tests_properties(fuzz.rsc_loader_long PROPERTIES LABELS long TIMEOUT 900)

# Fuzz targets of the file readers: a seeded mutation loop linked to the program's code (built
# with the asan preset it is sanitized too). The seeds are made by our own writers or taken
# from the built game directory. A few seconds each under the unit label; longer under long.
set(READER_FUZZ_TARGETS pgn epd fen text gam compact cmg dot sty ini font pieceset link remote)
add_executable(fuzz_readers ${FUZZ_DIR}/readers_fuzz.cpp)
chess_test_support(std)
target_link_libraries(fuzz_readers PRIVATE chesstestsupport_std)
target_include_directories(fuzz_readers PRIVATE ${FUZZ_DIR})
add_dependencies(fuzz_readers home)
foreach(target ${READER_FUZZ_TARGETS})
  # Text readers run in memory; the others go through a file on every input.
  # The long runs last about 30 s each.
  if(target MATCHES "^(pgn|epd|fen|text)$")
    set(short_runs 100000)
    long_fuzz_runs(long_runs 60000)
  elseif(target STREQUAL "pieceset")
    set(short_runs 3000)
    long_fuzz_runs(long_runs 15000)
  elseif(target MATCHES "^(ini|gam|cmg|compact)$")
    set(short_runs 10000)
    long_fuzz_runs(long_runs 24000)
  else()
    set(short_runs 10000)
    long_fuzz_runs(long_runs 60000)
  endif()
  add_test(NAME fuzz.reader_${target} COMMAND fuzz_readers ${target} ${short_runs})
  add_test(NAME fuzz.reader_${target}_long COMMAND fuzz_readers ${target} ${long_runs})
  # The timeout guards against a hang only: a short run takes under 20 s with the asan build on
  # a quiet machine, and several times that when the machine is busy.
  set_tests_properties(fuzz.reader_${target} PROPERTIES LABELS unit TIMEOUT 300
    ENVIRONMENT "CHESS_PLATFORM=headless")
  set_tests_properties(fuzz.reader_${target}_long PROPERTIES LABELS long TIMEOUT 900
    ENVIRONMENT "CHESS_PLATFORM=headless")
endforeach()

# The opening book's reader and writer: the seeded mutation loop over the built OPENING.BOK.
add_executable(fuzz_book_loop ${FUZZ_DIR}/book_reader_fuzz.cpp ${FUZZ_DIR}/mutation_main.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/temp_game_dir.cpp)
target_link_libraries(fuzz_book_loop PRIVATE chesscore_std)
target_include_directories(fuzz_book_loop PRIVATE ${FUZZ_DIR} ${CMAKE_SOURCE_DIR}/tests)
add_dependencies(fuzz_book_loop home)
set(BOOK_SEED ${CHESS_HOME_DIR}/DATAFILE/OPENING.BOK)
add_test(NAME fuzz.book_reader COMMAND fuzz_book_loop 5000 ${BOOK_SEED})
long_fuzz_runs(runs 16000)
add_test(NAME fuzz.book_reader_long COMMAND fuzz_book_loop ${runs} ${BOOK_SEED})
set_tests_properties(fuzz.book_reader PROPERTIES LABELS unit TIMEOUT 120)
set_tests_properties(fuzz.book_reader_long PROPERTIES LABELS long TIMEOUT 900)
