// File names as the console shows them: a name may hold any byte, and on a terminal
// control bytes would act instead of showing.
#ifndef ZERB_COMMON_SHOWN_NAME_H_
#define ZERB_COMMON_SHOWN_NAME_H_

#include <string_view>

#include "common/out_stream.h"

namespace zerb {

// Writes `text`; with `on_terminal`, each control byte (0 to 31 and 127) as \xHH.
void write_shown(OutStream& out, std::string_view text, bool on_terminal);

}  // namespace zerb

#endif  // ZERB_COMMON_SHOWN_NAME_H_
