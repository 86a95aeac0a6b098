// Small scene text writers.
#include "writers/small_writers.h"

namespace zerb {

void write_vector_plain(OutStream&, int, double, double, double) {}
void write_vector(OutStream&, int, double, double, double) {}
void write_scalar(OutStream&, int, double) {}
void write_translate(OutStream&, int, double, double, double) {}
void write_scale(OutStream&, int, double, double, double) {}
void write_rotate(OutStream&, int, double, double, double) {}
void write_sphere(OutStream&, int, double, double, double, double) {}
void write_plane(OutStream&, int, double, double, double, double) {}
void write_plane_inverse(OutStream&, int, double, double, double, double) {}
void write_box(OutStream&, int, double, double, double, double, double, double) {}
void write_indent_9(OutStream&) {}
void write_indent_12(OutStream&) {}
void write_texture_and_close(OutStream&, bool, std::string_view) {}
void write_texture_6(OutStream&, bool, std::string_view) {}
void write_texture_9_6(OutStream&, bool, std::string_view) {}
void print_connect_progress(OutStream&, int64_t) {}

}  // namespace zerb
