// Small low-level routines: the king-step distance of two engine cells, first differences of
// memory blocks and strings, and waiting for bits on a port with a display-frame time-out.
// (The serial receiver and sender, which nothing in the program calls, are not built.)
#pragma once

#include <cstddef>
#include <cstdint>

// `difference`: the difference of two engine cell offsets (rank x 0x100 + file x 0x10 each).
// The larger of the file and rank distances, in squares.
int king_distance(int16_t difference);

// The first byte of `a` that differs from `b` within `n` bytes; null when all are equal.
const uint8_t* first_difference(const void* a, const void* b, size_t n);

// The first character of `a` that differs from `b`; a's terminator when `a` ends first;
// null when the strings are equal.
const char* first_string_difference(const char* a, const char* b);

// Reads `port` until all `mask` bits are set (1), or gives up (0) after three phases of the
// vertical-retrace bit: until it is set, until it is clear, until it is set again.
int wait_port_bits(uint16_t port, uint8_t mask);
