// Seeded mutation fuzzing of the collection readers (formats 1, 3 and 6 and the foreign pair,
// through every codec) and of the Huffman decoder: each pair is mutated and read again and
// again for the given time; the seed is fixed, so a failure repeats.
#pragma once

void fuzz_collection_readers(int seconds_per_pair, int huffman_rounds);
