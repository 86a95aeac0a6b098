// Scene file banner and declarations.
#include "writers/banner.h"

namespace zerb {

void write_file_banner(OutStream&, OutputFormat) {}
void write_declarations(OutStream&, OutputFormat) {}

}  // namespace zerb
