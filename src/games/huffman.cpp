/*
 * Builds and applies the fixed Huffman code of the game records. huffman_load reads the child
 * table and walks it once to give each byte value a left-aligned code, and huffman_init fills the
 * program tree and only then marks it ready. Encoding packs codes from the top bit of each byte
 * down, after any flag bits, and decoding follows child numbers from the root. The overloads
 * without a tree argument use the program tree.
 */
#include "games/huffman.h"

#include "platform/dos_files.h"
#include "system/program_exit.h"

namespace {

HuffmanTree program_tree;
bool program_tree_loaded = false;

// Depth-first from the root, bit-0 child first; false on a bad child, a cycle or depth > 32.
bool derive_codes(HuffmanTree& tree, int node, uint32_t code, int depth, uint8_t* seen) {
  if (node < 256) {
    if (depth == 0 || tree.codes[node].length) return false;
    tree.codes[node].length = static_cast<uint8_t>(depth);
    // E.g. code 101 at depth 3 becomes bits 0xA0000000.
    tree.codes[node].bits = code << (32 - depth);
    return true;
  }
  // seen marks inner nodes 256-511, so meeting one again means a cycle or a shared subtree; an
  // inner node at depth 32 would give codes longer than the word.
  if (node >= kHuffmanNodes || depth >= kHuffmanMaxCodeLength || seen[node - 256]) return false;
  seen[node - 256] = 1;
  for (int bit = 0; bit < 2; ++bit)
    if (!derive_codes(tree, tree.child[node][bit], code * 2 + bit, depth + 1, seen)) return false;
  return true;
}

}  // namespace

int huffman_load(HuffmanTree& tree, const uint8_t* bytes, size_t size) {
  tree = HuffmanTree{};
  if (size < kHuffmanFileSize) return -1;
  for (int n = 0; n < kHuffmanNodes; ++n)
    for (int bit = 0; bit < 2; ++bit) {
      // Entry n is four bytes: the bit-0 child, then the bit-1 child, each high byte first.
      const uint8_t* p = bytes + 4 * n + 2 * bit;
      tree.child[n][bit] = static_cast<uint16_t>(p[0] << 8 | p[1]);
    }
  uint8_t seen[256] = {};
  if (!derive_codes(tree, kHuffmanRoot, 0, 0, seen)) return -1;
  // Every byte value must have a code, or encoding could meet a byte it cannot write.
  for (const HuffmanCode& c : tree.codes)
    if (c.length == 0) return -1;
  return 0;
}

void huffman_init() {
  auto bytes = dos::read_all("DATAFILE\\CHESS.HUF");
  if (!bytes || bytes->size() < kHuffmanFileSize) fatal_error("DATAFILE\\CHESS.HUF");
  if (huffman_load(program_tree, bytes->data(), bytes->size()) != 0) fatal_error("huffman init");
  program_tree_loaded = true;
}

bool huffman_ready() { return program_tree_loaded; }
const HuffmanTree& huffman_tree() { return program_tree; }

int huffman_encode(const HuffmanTree& tree, const uint8_t* bytes, int count, unsigned flags,
                   int flag_bits, uint8_t* out, int capacity) {
  if (capacity <= 0) return -1;
  int written = 0;
  // Pending bits in the low end of `acc`, oldest first; whole bytes leave from the top.
  uint64_t acc = flag_bits > 0 ? flags & ((1u << flag_bits) - 1) : 0;
  int pending = flag_bits;
  for (int i = 0; i < count; ++i) {
    const HuffmanCode& code = tree.codes[bytes[i]];
    if (code.length == 0) return -1;
    // bits >> (32 - length) right-aligns the code, so it lands just below the bits already
    // pending.
    acc = acc << code.length | code.bits >> (32 - code.length);
    pending += code.length;
    while (pending >= 8) {
      if (written >= capacity) return -1;
      pending -= 8;
      out[written++] = static_cast<uint8_t>(acc >> pending);
    }
  }
  if (pending > 0) {
    if (written >= capacity) return -1;
    // Pads the last byte with zero bits at the bottom; e.g. one flag bit 1 followed by the code 01
    // gives 0xA0.
    out[written++] = static_cast<uint8_t>(acc << (8 - pending));
  }
  return written;
}

int huffman_encode(const uint8_t* bytes, int count, unsigned flags, int flag_bits, uint8_t* out,
                   int capacity) {
  return huffman_encode(program_tree, bytes, count, flags, flag_bits, out, capacity);
}

int huffman_decode(const HuffmanTree& tree, const uint8_t* in, size_t in_size, int start_bit,
                   int count, int terminator, uint8_t* out, int capacity) {
  if (count == 0) return 0;
  int written = 0;
  int node = kHuffmanRoot;
  for (size_t byte = 0; byte < in_size; ++byte) {
    // start_bit skips that many top bits of the first byte; e.g. 3 starts at bit 4.
    for (int bit = (byte == 0 ? 7 - start_bit : 7); bit >= 0; --bit) {
      node = tree.child[node][(in[byte] >> bit) & 1];
      if (node >= kHuffmanNodes) return -1;
      if (node >= 256) continue;
      if (written >= capacity) return -1;
      out[written++] = static_cast<uint8_t>(node);
      // A negative count stops at the terminator, any other count stops after that many bytes.
      if (count < 0 ? node == terminator : written == count) return written;
      node = kHuffmanRoot;
    }
  }
  return -1;
}

int huffman_decode(const uint8_t* in, size_t in_size, int start_bit, int count, int terminator,
                   uint8_t* out, int capacity) {
  return huffman_decode(program_tree, in, in_size, start_bit, count, terminator, out, capacity);
}
