// A mesh's triangles set aside until its last vertex, packed as small differences
// so that the file they wait in holds a fraction of their bytes.
#ifndef ZERB_WRITERS_TRIANGLE_SPOOL_H_
#define ZERB_WRITERS_TRIANGLE_SPOOL_H_

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "common/out_stream.h"
#include "writers/spool.h"

namespace zerb {

// The most bytes one triangle packs into: three differences of 33 bits at most.
inline constexpr size_t kPackedTriangleMax = 15;

// Packs a triangle in place as its first corner's difference from the last
// triangle's first corner and its other corners' differences from its first, and
// returns the end. Neighbours in a band differ by little, so most triangles take
// three bytes.
inline char* pack_triangle(char* at, int64_t from_last, int64_t b_from_a, int64_t c_from_a);
// Reads a triangle so packed back, and returns the end.
inline const unsigned char* unpack_triangle(const unsigned char* at, int64_t& from_last,
                                            int64_t& b_from_a, int64_t& c_from_a);

class TriangleSpool {
 public:
  // Throws std::system_error when no temporary file can be made. With `threaded`,
  // the spool's blocks are written by a thread of their own.
  explicit TriangleSpool(bool threaded = true) : spool_(threaded) {}

  void add(uint32_t a, uint32_t b, uint32_t c) {
    char* const start = spool_.stream().reserve(kPackedTriangleMax);
    char* const end = pack_triangle(start, int64_t{a} - int64_t{last_}, int64_t{b} - int64_t{a},
                                    int64_t{c} - int64_t{a});
    last_ = a;
    spool_.stream().commit(static_cast<size_t>(end - start));
    ++count_;
  }
  // Adds `count` triangles packed elsewhere, the first of them from last(), the
  // last of them with `last` for its first corner.
  void add_packed(std::string_view packed, uint64_t count, uint32_t last) {
    spool_.stream().write(packed);
    count_ += count;
    last_ = last;
  }

  uint64_t count() const { return count_; }

  // Writes every triangle into `out` in order, after what it holds: `put(at, a, b,
  // c)` writes one in place, `each` bytes, and returns the end. Throws
  // std::system_error when the set-aside bytes could not be written or read.
  template <class Put>
  void append_to(OutStream& out, size_t each, Put put);

 private:
  static int64_t unzigzag(uint64_t v) {
    return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
  }

  // Reads `size` packed bytes from offset `from` into `buffer`; throws
  // std::system_error when they cannot be read.
  void read(uint64_t from, char* buffer, size_t size);
  // Flushes the packed bytes into the file and returns how many there are.
  uint64_t settle();
  [[noreturn]] static void cut_short();

  Spool spool_;
  uint32_t last_ = 0;
  uint64_t count_ = 0;
};

template <class Put>
void TriangleSpool::append_to(OutStream& out, size_t each, Put put) {
  const uint64_t packed = settle();
  constexpr size_t kRead = size_t{1} << 18;
  constexpr size_t kBatch = 4096;  // triangles written a reservation
  // A triangle that a read cuts through is kept for the next one, in front of it.
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[kRead + kPackedTriangleMax + 4]);
  uint64_t read_at = 0;
  size_t have = 0;
  uint32_t a = 0;
  uint64_t left = count_;
  while (left > 0) {
    const size_t got = static_cast<size_t>(std::min<uint64_t>(kRead, packed - read_at));
    read(read_at, reinterpret_cast<char*>(buffer.get()) + have, got);
    read_at += got;
    have += got;
    // Whole triangles only, but for the last read, which ends on one.
    const unsigned char* at = buffer.get();
    const unsigned char* const end = at + have;
    const unsigned char* const safe = read_at == packed ? end : end - kPackedTriangleMax;
    while (at < safe && left > 0) {
      const size_t batch = static_cast<size_t>(std::min<uint64_t>(left, kBatch));
      char* const start = out.reserve(batch * each);
      char* to = start;
      size_t done = 0;
      for (; done < batch && at < safe; ++done) {
        // Most triangles pack into three single bytes.
        uint32_t b, c;
        if (((at[0] | at[1] | at[2]) & 0x80) == 0) {
          a = static_cast<uint32_t>(a + unzigzag(at[0]));
          b = static_cast<uint32_t>(a + unzigzag(at[1]));
          c = static_cast<uint32_t>(a + unzigzag(at[2]));
          at += 3;
        } else {
          int64_t da, db, dc;
          at = unpack_triangle(at, da, db, dc);
          a = static_cast<uint32_t>(a + da);
          b = static_cast<uint32_t>(a + db);
          c = static_cast<uint32_t>(a + dc);
        }
        to = put(to, a, b, c);
      }
      out.commit(done * each);
      left -= done;
    }
    if (read_at == packed && left > 0) cut_short();
    have = static_cast<size_t>(end - at);
    std::memmove(buffer.get(), at, have);
  }
}

inline char* pack_triangle(char* at, int64_t from_last, int64_t b_from_a, int64_t c_from_a) {
  const auto zigzag = [](int64_t v) {
    return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
  };
  const uint64_t da = zigzag(from_last), db = zigzag(b_from_a), dc = zigzag(c_from_a);
  if ((da | db | dc) < 0x80) {
    at[0] = static_cast<char>(da);
    at[1] = static_cast<char>(db);
    at[2] = static_cast<char>(dc);
    return at + 3;
  }
  for (uint64_t v : {da, db, dc}) {
    while (v >= 0x80) {
      *at++ = static_cast<char>(v | 0x80);
      v >>= 7;
    }
    *at++ = static_cast<char>(v);
  }
  return at;
}

inline const unsigned char* unpack_triangle(const unsigned char* at, int64_t& from_last,
                                            int64_t& b_from_a, int64_t& c_from_a) {
  const auto varint = [&at] {
    uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
      const unsigned char b = *at++;
      v |= static_cast<uint64_t>(b & 0x7f) << shift;
      if (b < 0x80) return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
    }
  };
  from_last = varint();
  b_from_a = varint();
  c_from_a = varint();
  return at;
}

}  // namespace zerb

#endif  // ZERB_WRITERS_TRIANGLE_SPOOL_H_
