// The choke point through which a fault ends the run.
#include "common/report.h"

namespace zerb {

void fail(OutStream& console, std::string_view message) {
  console.write(message);
  throw RunExit{1};
}

}  // namespace zerb
