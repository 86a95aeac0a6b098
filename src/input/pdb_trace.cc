// The C-alpha trace of a PDB or mmCIF file, read with gemmi where it was found at
// build time; without it, the message that names what to install.
#include "input/pdb_trace.h"

#include <cmath>

#include "color/color.h"

#if ZERB_HAVE_GEMMI
#include <gemmi/gz.hpp>
#include <gemmi/mmread.hpp>
#include <gemmi/polyheur.hpp>
#include <gemmi/resinfo.hpp>
#endif

namespace zerb {

std::string pdb_missing_message() {
  return "ZERB ERR: --pdb needs gemmi, which this zerb was built without: install gemmi-dev, "
         "tao-pegtl-dev and zlib1g-dev (on Debian) and build zerb again";
}

int residue_class(std::string_view name) {
  struct Row {
    std::string_view names;  // three letters each, one blank apart
    ResidueClass kind;
  };
  static constexpr Row kRows[] = {
      {.names = "ALA VAL LEU ILE MET PHE TRP PRO GLY MSE", .kind = kResidueHydrophobic},
      {.names = "SER THR CYS ASN GLN TYR SEC", .kind = kResiduePolar},
      {.names = "LYS ARG HIS", .kind = kResiduePositive},
      {.names = "ASP GLU", .kind = kResidueNegative},
  };
  if (name.size() != 3) return kResidueOther;
  for (const Row& row : kRows) {
    for (size_t at = 0; at + 3 <= row.names.size(); at += 4) {
      if (row.names.substr(at, 3) == name) return row.kind;
    }
  }
  return kResidueOther;
}

#if ZERB_HAVE_GEMMI

bool pdb_built_in() { return true; }

namespace {

double distance(const Bead& a, const Bead& b) {
  return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

gemmi::Structure read_structure(const std::string& path, std::string_view text) {
  if (text.empty()) return gemmi::read_structure(gemmi::MaybeGzipped(path));
  std::string copy(text);  // the reader parses in place
  return gemmi::read_structure_from_char_array(copy.data(), copy.size(), path);
}

// The chain's trace atom of `res`: its first C-alpha, or P of a nucleotide, in the
// file's order, which is its first alternative location; null where it has none.
const gemmi::Atom* trace_atom(const gemmi::Residue& res, bool& nucleic) {
  const gemmi::ResidueInfo info = gemmi::find_tabulated_residue(res.name);
  nucleic = info.is_nucleic_acid();
  const char* const wanted = nucleic ? "P" : info.is_amino_acid() ? "CA" : nullptr;
  if (wanted == nullptr) return nullptr;
  for (const gemmi::Atom& atom : res.atoms) {
    if (atom.name == wanted) return &atom;
  }
  return nullptr;
}

void trace_chain(const gemmi::Chain& chain, uint32_t index, BeadChains& out) {
  bool first = true;
  Bead last;
  const gemmi::SeqId* last_seq = nullptr;
  for (const gemmi::Residue& res : chain.residues) {
    if (res.entity_type != gemmi::EntityType::Polymer) continue;
    // A second residue at the same place is another alternative of it.
    if (last_seq != nullptr && res.seqid == *last_seq) continue;
    bool nucleic = false;
    const gemmi::Atom* atom = trace_atom(res, nucleic);
    if (atom == nullptr) continue;
    last_seq = &res.seqid;
    Bead b{.x = atom->pos.x, .y = atom->pos.y, .z = atom->pos.z, .value = atom->b_iso,
           .kind = nucleic ? kResidueNucleotide : residue_class(res.name), .chain = index};
    const double bond = nucleic ? kPhosphateBreak : kCalphaBreak;
    out.add(b, first || distance(last, b) > bond);
    first = false;
    last = b;
  }
}

}  // namespace

BeadChains read_pdb_trace(const std::string& path, std::string_view text) {
  BeadChains out;
  try {
    gemmi::Structure st = read_structure(path, text);
    if (st.models.empty()) return out;
    gemmi::setup_entities(st);
    uint32_t index = 0;
    for (const gemmi::Chain& chain : st.models[0].chains) {
      const size_t before = out.beads.size();
      trace_chain(chain, index, out);
      if (out.beads.size() > before) ++index;
    }
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    throw PdbFault(e.what());
  }
  return out;
}

#else

bool pdb_built_in() { return false; }

BeadChains read_pdb_trace(const std::string&, std::string_view) {
  throw PdbFault(pdb_missing_message());
}

#endif

}  // namespace zerb
