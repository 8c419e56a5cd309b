// The fixed Huffman code of the version-6 collection records. The tree comes from
// DATAFILE\CHESS.HUF: 512 entries of two big-endian 16-bit child numbers (bit 0, bit 1);
// nodes 0-255 are the byte values, 256-511 inner nodes, 256 the root. Bits run from the top
// bit of each byte down; the first output byte may carry a few flag bits above the code.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kHuffmanFileSize = 2048;
constexpr int kHuffmanNodes = 512;
constexpr int kHuffmanRoot = 256;
constexpr int kHuffmanMaxCodeLength = 32;  // codes are kept in a 32-bit word

struct HuffmanCode {
  uint32_t bits = 0;   // left-aligned: the first bit of the code is bit 31
  uint8_t length = 0;  // 0: the byte value has no code
};

struct HuffmanTree {
  uint16_t child[kHuffmanNodes][2] = {};
  HuffmanCode codes[256];
};

// Converts the file's bytes and derives the codes: 0, or -1 when the block is shorter than
// the file, a child number is out of range, the tree has a cycle or deeper than 32 levels, or
// a byte value is left without a code.
int huffman_load(HuffmanTree& tree, const uint8_t* bytes, size_t size);
// Reads DATAFILE\CHESS.HUF into the program's tree; a missing or short file stops the program
// with "DATAFILE\CHESS.HUF", a tree without a code for every byte with "huffman init".
void huffman_init();
bool huffman_ready();
const HuffmanTree& huffman_tree();

// Codes `count` bytes behind `flag_bits` flag bits (the flags in the top bits of the first
// byte). The number of bytes written, or -1 when they would exceed `capacity` or a byte has no
// code.
int huffman_encode(const HuffmanTree& tree, const uint8_t* bytes, int count, unsigned flags,
                   int flag_bits, uint8_t* out, int capacity);
int huffman_encode(const uint8_t* bytes, int count, unsigned flags, int flag_bits, uint8_t* out,
                   int capacity);

// Decodes from bit 7 - start_bit of the first input byte. With count -1 it stops right after
// writing `terminator`, else after `count` bytes. The number of bytes written, or -1 when the
// input (in_size bytes) runs out first or the output would exceed `capacity`.
int huffman_decode(const HuffmanTree& tree, const uint8_t* in, size_t in_size, int start_bit,
                   int count, int terminator, uint8_t* out, int capacity);
int huffman_decode(const uint8_t* in, size_t in_size, int start_bit, int count, int terminator,
                   uint8_t* out, int capacity);
