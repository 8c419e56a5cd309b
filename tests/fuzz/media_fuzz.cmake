# Fuzz targets of the film reader (with the chunk decoders) and the .seq reader: seeded
# mutation loops linked to the program's code (sanitized when built with the asan preset).
# Film seeds are the test films make_film writes, one for each chunk type.
set(FILM_SEED_DIR ${CMAKE_BINARY_DIR}/fuzz/films)
set(FILM_SEEDS ${FILM_SEED_DIR}/color64.fli ${FILM_SEED_DIR}/color256.flc
  ${FILM_SEED_DIR}/byterun.fli ${FILM_SEED_DIR}/copy.flc ${FILM_SEED_DIR}/black.flc
  ${FILM_SEED_DIR}/linedelta.fli ${FILM_SEED_DIR}/worddelta.flc)
add_custom_command(OUTPUT ${FILM_SEEDS}
  COMMAND make_film samples ${FILM_SEED_DIR}
  DEPENDS make_film)
add_executable(fuzz_film_loop ${FUZZ_DIR}/film_fuzz.cpp ${FUZZ_DIR}/mutation_main.cpp ${FILM_SEEDS})
target_link_libraries(fuzz_film_loop PRIVATE chesscore_cd)
target_include_directories(fuzz_film_loop PRIVATE ${FUZZ_DIR})
add_test(NAME fuzz.film_reader COMMAND fuzz_film_loop 20000 ${FILM_SEEDS})
long_fuzz_runs(runs 180000)
add_test(NAME fuzz.film_reader_long COMMAND fuzz_film_loop ${runs} ${FILM_SEEDS})

add_executable(fuzz_seq_loop ${FUZZ_DIR}/seq_fuzz.cpp ${FUZZ_DIR}/mutation_main.cpp)
target_link_libraries(fuzz_seq_loop PRIVATE chesscore_cd)
target_include_directories(fuzz_seq_loop PRIVATE ${FUZZ_DIR})
set(SEQ_SEED ${FUZZ_DIR}/seed_sound.seq)
add_test(NAME fuzz.seq_reader COMMAND fuzz_seq_loop 100000 ${SEQ_SEED})
long_fuzz_runs(runs 2000000)
add_test(NAME fuzz.seq_reader_long COMMAND fuzz_seq_loop ${runs} ${SEQ_SEED})

set_tests_properties(fuzz.film_reader fuzz.seq_reader PROPERTIES LABELS unit TIMEOUT 120)
set_tests_properties(fuzz.film_reader_long fuzz.seq_reader_long PROPERTIES LABELS long TIMEOUT 900)

# The VOC reader; its seed is a short sound written with make_voc, with a continuation and a
# silence block added.
add_executable(fuzz_voc_loop ${FUZZ_DIR}/voc_fuzz.cpp ${FUZZ_DIR}/mutation_main.cpp)
target_link_libraries(fuzz_voc_loop PRIVATE chesscore_cd)
target_include_directories(fuzz_voc_loop PRIVATE ${FUZZ_DIR})
set(VOC_SEED ${FUZZ_DIR}/seed_sound.voc)
add_test(NAME fuzz.voc_reader COMMAND fuzz_voc_loop 100000 ${VOC_SEED})
long_fuzz_runs(runs 2000000)
add_test(NAME fuzz.voc_reader_long COMMAND fuzz_voc_loop ${runs} ${VOC_SEED})
set_tests_properties(fuzz.voc_reader PROPERTIES LABELS unit TIMEOUT 120)
set_tests_properties(fuzz.voc_reader_long PROPERTIES LABELS long TIMEOUT 900)

# The sound feed and our sound driver's reading of the fed VOC bytes, on the headless sound card.
add_executable(fuzz_sound_feed_loop ${FUZZ_DIR}/sound_feed_fuzz.cpp ${FUZZ_DIR}/mutation_main.cpp)
target_link_libraries(fuzz_sound_feed_loop PRIVATE chesscore_cd)
target_include_directories(fuzz_sound_feed_loop PRIVATE ${FUZZ_DIR})
add_test(NAME fuzz.sound_feed COMMAND fuzz_sound_feed_loop 20000 ${VOC_SEED})
long_fuzz_runs(runs 200000)
add_test(NAME fuzz.sound_feed_long COMMAND fuzz_sound_feed_loop ${runs} ${VOC_SEED})
set_tests_properties(fuzz.sound_feed PROPERTIES LABELS unit TIMEOUT 120)
set_tests_properties(fuzz.sound_feed_long PROPERTIES LABELS long TIMEOUT 900)
