// A spool in the folder of temporary files.
#include "writers/spool.h"

#include <cerrno>
#include <system_error>
#include <unistd.h>

#include "common/temp_file.h"

namespace zerb {

Spool::Spool(bool threaded) {
  const std::string folder = temporary_folder();
  fd_ = unnamed_file(folder);
  if (fd_ < 0) {
    throw std::system_error(errno, std::generic_category(),
                            "cannot create a temporary file in folder '" + folder + "'");
  }
  // The stream writes through fd_, so it is built only once the descriptor is known to be good;
  // its size argument is 2^18, or 262144.
  out_ = std::make_unique<OutStream>(threaded ? own_file_target(fd_) : fd_target(fd_),
                                     size_t{1} << 18);
}

Spool::~Spool() {
  // The stream goes first, so that nothing it does while being destroyed meets a closed
  // descriptor.
  out_.reset();
  if (fd_ >= 0) close(fd_);
}

// Flushes before asking for failure, so that an error in writing the last buffered bytes is thrown
// here too and a size is returned only when no write has failed.
uint64_t Spool::settle() {
  out_->flush();
  if (out_->failed()) {
    throw std::system_error(out_->error(), std::generic_category(),
                            "cannot write a temporary file in folder '" + temporary_folder() +
                                "'");
  }
  return out_->size();
}

}  // namespace zerb
