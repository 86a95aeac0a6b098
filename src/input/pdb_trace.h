// The C-alpha trace of a macromolecule's PDB or mmCIF file: one bead at each
// residue of its polymer chains, read with gemmi where zerb is built with it.
#ifndef ZERB_INPUT_PDB_TRACE_H_
#define ZERB_INPUT_PDB_TRACE_H_

#include <stdexcept>
#include <string>
#include <string_view>

#include "input/bead_chains.h"

namespace zerb {

// True when this zerb reads PDB and mmCIF files; else the message says what to
// install.
bool pdb_built_in();
std::string pdb_missing_message();

// Consecutive C-alphas further apart than this are no bond: the chain breaks.
inline constexpr double kCalphaBreak = 4.2;
// The same for the phosphorus atoms of a nucleic acid, some 6 to 7 A apart when bonded.
inline constexpr double kPhosphateBreak = 7.5;

// The residue class of a residue named `name` ("ALA", "DG", ...).
int residue_class(std::string_view name);

// A file that cannot be read as a structure: what() says why.
struct PdbFault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The trace of the first model: for each protein chain, in the file's order, the
// C-alpha of each residue of the polymer (P for a nucleic acid), of its first
// alternative location; waters and ligands left out. A piece starts at every chain
// and where consecutive atoms are further apart than a bond. `path` is a file name
// (gemmi reads ".gz" by the name); `text`, when not empty, the file's bytes instead
// (standard input), its format told by its content.
BeadChains read_pdb_trace(const std::string& path, std::string_view text = {});

}  // namespace zerb

#endif  // ZERB_INPUT_PDB_TRACE_H_
