// Bytes set aside in an unnamed temporary file, to be read back by offset.
#ifndef ZERB_WRITERS_SPOOL_H_
#define ZERB_WRITERS_SPOOL_H_

#include <memory>

#include "common/out_stream.h"

namespace zerb {

class Spool {
 public:
  // Throws std::system_error when no temporary file can be made. With `threaded`,
  // its blocks are written by a thread of their own where one is to be had.
  explicit Spool(bool threaded = true);
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;
  ~Spool();

  OutStream& stream() { return *out_; }
  // Writes everything set aside into the file and returns its size; throws
  // std::system_error when it could not be written.
  uint64_t settle();
  // The file, open for reading by offset.
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  std::unique_ptr<OutStream> out_;
};

}  // namespace zerb

#endif  // ZERB_WRITERS_SPOOL_H_
