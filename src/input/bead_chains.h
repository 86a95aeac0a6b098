// Beads in chains, as a molecule's trace or a trajectory's frame gives them: every
// bead in order, and where each piece of a chain begins.
#ifndef ZERB_INPUT_BEAD_CHAINS_H_
#define ZERB_INPUT_BEAD_CHAINS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zerb {

struct Bead {
  double x = 0.0, y = 0.0, z = 0.0;
  double value = 0.0;  // what --color value maps: a B-factor
  int kind = 0;        // what --color type paints: a residue's class
  uint32_t chain = 0;  // the chain it belongs to, counted from 0, for --color chain
};

// A piece is a run of beads joined one to the next; a new piece starts at each
// chain and at each break within one.
struct BeadChains {
  std::vector<Bead> beads;
  std::vector<size_t> piece_starts;  // ascending, the first 0 where there is any bead

  // Adds `b`, starting a new piece when `new_piece` (or at the first bead).
  void add(const Bead& b, bool new_piece) {
    if (new_piece || beads.empty()) piece_starts.push_back(beads.size());
    beads.push_back(b);
  }
  void clear() {
    beads.clear();
    piece_starts.clear();
  }
};

}  // namespace zerb

#endif  // ZERB_INPUT_BEAD_CHAINS_H_
