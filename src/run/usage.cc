// Banner and usage text.
#include "run/usage.h"

#include "common/report.h"
#include "common/version.h"
#include "formats/format_table.h"

namespace zerb {

namespace {

// Written as plain text, never as a format, so the percent sign is a single one.
constexpr std::string_view kUsage =
    "Syntax: ZERB [options]"
    "\nOptions:"
    "\n/i | o filename > in | output filename: default - ZERB.ZRB | ZERB.POV"
    "\n/v | p1 | p2    > write Vivid | PolyRay output type 1/2"
    "\n/so | co        > write Spheres | Connectors Only"
    "\n/c1             > write cylindrical connectors only"
    "\n/c              > Connect first and final dots"
    "\n/m              > create multiple autonomous composites"
    "\n/#              > precision value of output - default = 6 decimal places"
    "\n/b              > include bounding / extents summary in output"
    "\n/bo             > write bounding / extents data only"
    "\n/qt             > quiet mode"
    "\n/nobjectname    > POV-Ray object/composite name: default - YourThing"
    "\n/ttexture       > POV-Ray texture name: default - ZERB_Texture"
    "\n/s              > write POV-Ray Sphere prims instead of quadric spheres"
    "\n/f#             > POV-Ray bounding Fudge factor - default = 0 %"
    "\n/d              > do not include ZERB #declarations in POV-Ray output"
    "\n/bs             > use (quadric) spheres for POV-Ray bounding; default - boxes"
    "\n/sc             > add POV-Ray pre-texture-application transforms"
    "\n";

// After the scene languages' own lines.
constexpr std::string_view kLongOptions =
    "\n--standalone    > write a complete POV-Ray scene: camera, lights, the object"
    "\n--view NAME     > its camera: front back left right top bottom; default iso"
    "\n--background C  > its ground: white black gray navy or #RRGGBB; default navy"
    "\n--legend        > beside it, the colour bar of --color value or the colours' key"
    "\n--scale-bar LEN > in its corner, a bar LEN long in the dot file's units"
    "\n--exponents     > also read values in exponent form (1.5e-3, +2E4)"
    "\n--color MODE    > colour the dots: rgb (values 5-7), value (value 5), chain, type"
    "\n--colormap NAME > map of --color value: viridis magma plasma cividis turbo gray"
    "\n--range LO:HI   > values at the map's ends; default: the file's least, greatest"
    "\n--sides N       > vertices around a mesh's tube, 3 to 256; default 24"
    "\n--compress      > with --glb: a quantized GLB packed by meshoptimizer"
    "\n--swc           > read the input as an SWC tree: id type x y z radius parent"
    "\n--table         > read the input as a table: CSV, TSV, numpy savetxt (.csv, .tsv)"
    "\n--columns LIST  > its columns without a header, as in x,y,z,r,value or -,x,y,z,d"
    "\n--min-radius R  > draw every radius below R as R"
    "\n--radius-scale S > multiply every radius by S (0.5 for files of diameters)"
    "\n--pdb           > read a PDB or mmCIF file (.pdb .ent .cif, .gz): its C-alpha trace"
    "\n--xyz           > read an XYZ trajectory; -o frame%04d.pov writes a file a frame"
    "\n--radius R      > of each atom of --pdb and --xyz; default 1"
    "\n--bond-cutoff D > break an XYZ frame's chain where atoms are over D apart"
    "\n--simplify TOL  > leave out dots while the tube moves by at most TOL (or N%)"
    "\n--solid         > mesh the union of the shapes as one closed surface (OpenVDB)"
    "\n--voxel SIZE    > its voxel size; default: the thinnest radius / 4"
    "\n--adaptivity A  > 0 to 1: fewer triangles where the surface is flat; default 0"
    "\n--vdb           > write the union as an OpenVDB level set file (-o name.vdb)"
    "\n--help, /?      > show this text"
    "\n--version       > show the version"
    "\n";

}  // namespace

// Starts with a newline, so the banner begins on a fresh line even if the console was left in the
// middle of one. print_usage() calls this first, which puts the banner at the head of the help and
// of the invalid-option report too.
void print_banner(OutStream& console) {
  console.write("\nZerbalator [ZERB] ");
  console.write(kVersion);
  console.put('\n');
}

// Has no leading newline and no banner, unlike print_banner(), so the output is exactly one line.
// Both take the number from kVersion and so cannot disagree.
void print_version(OutStream& console) {
  console.write("zerb ");
  console.write(kVersion);
  console.put('\n');
}

// kUsage ends with a newline, which leaves the console at the start of a line. print_help() and
// report_invalid_option() rely on that when they append their own text directly.
void print_usage(OutStream& console) {
  print_banner(console);
  console.write(kUsage);
}

// Builds on print_usage() and then joins three pieces: a heading, one entry per format row that
// has help text, and kLongOptions. The heading is written without a newline because whatever
// follows it starts with one.
void print_help(OutStream& console) {
  print_usage(console);
  console.write("Long options:");
  for (const FormatRow& row : format_rows()) {
    // A row without help text is left out before its newline is written; otherwise it would show
    // as a blank line in the list.
    if (row.help.empty()) continue;
    // The newline goes before the entry, not after it, since kLongOptions brings its own leading
    // newline. Ending each entry with one as well would leave a gap before --standalone.
    console.put('\n');
    console.write(row.help);
  }
  // The leading newline here ends the last row, or the heading itself when no row had help text.
  console.write(kLongOptions);
}

// The message comes after the usage text, so it is the last thing on the console and does not
// scroll away above the long option list.
void report_invalid_option(OutStream& console, std::string_view arg) {
  print_usage(console);
  console.write("ZERB ERR: Invalid option: ");
  console.write(arg);
  console.put('\n');
  // The console text is complete before the throw. The function is declared [[noreturn]], so every
  // path has to end by throwing; returning to the caller would be undefined behaviour.
  throw InvalidOption{{{1}, false}, arg};
}

}  // namespace zerb
