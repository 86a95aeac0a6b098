// The settings of one run, fixed once the command line has been read.
#ifndef ZERB_COMMON_SETTINGS_H_
#define ZERB_COMMON_SETTINGS_H_

#include <string>

namespace zerb {

// The scene language written: its place in the table of languages. The four that
// the classic options and the tests name have names here; others are known by
// their place alone.
enum OutputFormat : int {
  FORMAT_POVRAY = 0,
  FORMAT_VIVID = 1,
  FORMAT_POLYRAY = 2,
  FORMAT_POV37 = 3,
};

// Where the colours of the dots come from (--color).
enum class ColorMode { kNone, kRgb, kValue, kChain, kType };

// Where the camera of a --standalone picture stands (--view): front looks along +z.
enum class View { kIso, kFront, kBack, kLeft, kRight, kTop, kBottom };

struct RunSettings {
  std::string input_name = "ZERB.ZRB";       // the dot file
  std::string output_name = "ZERB.POV";      // the scene file, in every language
  std::string object_name = "YourThing";     // POV-Ray declared object
  std::string texture_name = "ZERB_Texture"; // texture named on every object
  OutputFormat format = FORMAT_POVRAY;
  int polyray_type = 1;                      // PolyRay output type, 1 or 2
  bool spheres_only = false;                 // /so
  bool connectors_only = false;              // /co
  bool cylinders_only = false;               // /c1
  bool close_chain = false;                  // /c: join the final dot to the first
  bool multiple_composites = false;          // /m: a chain break ends the chain
  int precision = 6;                         // decimal places, 0 to 9
  bool bounds = false;                       // /b: extents summary
  bool bounds_only = false;                  // /bo
  bool sphere_bounds = false;                // /bs
  bool quiet = false;                        // /qt
  bool sphere_primitives = false;            // /s
  double fudge_percent = 0.0;                // /f, never negative
  bool no_declarations = false;              // /d
  bool pre_texture_transforms = false;       // /sc
  bool standalone = false;                   // --standalone: camera, lights, the object placed
  View view = View::kIso;                    // --view, only with --standalone
  // The standalone picture for print: --background as given (a known name or
  // #RRGGBB; empty: the navy of old), --legend, and --scale-bar LENGTH in the dot
  // file's units (0: none), its text as given for the label.
  std::string background;
  bool legend = false;
  double scale_bar = 0.0;
  std::string scale_bar_text;
  bool exponents = false;                    // --exponents: values in exponent form too
  int sides = 24;                            // --sides: vertices a ring of a mesh
  bool swc = false;                          // --swc: the input is an SWC tree file
  bool pdb = false;                          // --pdb: a PDB or mmCIF file, its C-alpha trace
  bool xyz = false;                          // --xyz: an XYZ file of one frame or more
  double radius = 1.0;                       // --radius: of every bead of a trace or frame
  double bond_cutoff = 0.0;                  // --bond-cutoff: breaks beads further apart; 0: none
  bool table = false;                        // --table: the input is a table of numbers
  std::string table_columns;                 // --columns, as given; empty: the table's own
  // --radius-scale and --min-radius: every radius times the scale, and at least the
  // minimum; at 1 and 0 every radius is as the file gives it.
  double radius_scale = 1.0;
  double min_radius = 0.0;
  // --simplify TOL: how far the tube may move where dots are left out (0: none is),
  // in scene units or, with TOL given as "N%", that fraction of each dot's radius;
  // the text as given, for the report.
  double simplify = 0.0;
  bool simplify_per_radius = false;
  std::string simplify_text;
  // --solid: the union of the shapes as one closed surface, meshed from a level set;
  // --vdb: that level set itself, as an OpenVDB file.
  bool solid = false;
  bool vdb = false;
  double voxel = 0.0;       // --voxel: the level set's voxel size; 0: chosen from the radii
  double adaptivity = 0.0;  // --adaptivity, 0 to 1: fewer triangles where the surface is flat
  bool compress = false;    // --compress: the GLB quantized and packed by meshoptimizer
  ColorMode color = ColorMode::kNone;        // --color
  std::string colormap = "viridis";          // --colormap, a known name
  bool range_given = false;                  // --range LO:HI; else the file's own
  double range_low = 0.0;
  double range_high = 1.0;
  // Where the scene goes, known once the options are read: standard output (-o -,
  // or a name of it) gives the reader no file name to render.
  bool scene_on_standard_output = false;
  // The pass works on its own thread alone: it is run again so after it ran short
  // of memory beside helpers.
  bool in_turn = false;
};

}  // namespace zerb

#endif  // ZERB_COMMON_SETTINGS_H_
