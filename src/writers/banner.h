// The comment box that opens every scene file, and the declarations that follow it.
#ifndef ZERB_WRITERS_BANNER_H_
#define ZERB_WRITERS_BANNER_H_

#include "run/settings.h"
#include "writers/out_stream.h"

namespace zerb {

void write_file_banner(OutStream& out, OutputFormat format);
// Texture, unit shapes and transform values; nothing for Vivid.
void write_declarations(OutStream& out, OutputFormat format);

}  // namespace zerb

#endif  // ZERB_WRITERS_BANNER_H_
