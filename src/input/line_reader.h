// Reads the dot file line by line, as a C line read into a fixed buffer would,
// with positions that can be saved and gone back to.
#ifndef ZERB_INPUT_LINE_READER_H_
#define ZERB_INPUT_LINE_READER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace zerb {

class LineReader {
 public:
  // Reads the open file descriptor `fd`, which it does not own, in blocks of
  // `block_size` bytes (more when a line is longer).
  explicit LineReader(int fd, size_t block_size = size_t{1} << 20);
  // Reads `data`, which must outlive the reader.
  explicit LineReader(std::string_view data);
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Reads the next piece of the file that a buffer of `line_size` bytes takes: at
  // most line_size - 1 bytes, up to and including a line feed. Returns false at the
  // end of the file. `line` receives the piece up to its first NUL byte, which is
  // what the buffer holds as text. Throws InputReadError when reading fails.
  bool read_line(int64_t line_size, std::string_view& line);

  // The file offset of the next byte read_line takes.
  uint64_t tell() const { return window_start_ + pos_; }
  // Goes to file offset `offset` (one that tell() gave).
  void seek(uint64_t offset);
  void rewind() { seek(0); }

  // Makes room for a read of `line_size` - 1 bytes now, so that the reads need no
  // more memory later. Throws std::bad_alloc when there is none.
  void reserve(int64_t line_size);

  // The length of the longest line + 2: a line ends at a line feed, a NUL byte or
  // the end of the file. Leaves the reader rewound.
  int64_t measure_longest_line();

 private:
  // Reads more of the file into the buffer, keeping the bytes from pos_ on and
  // making room for at least `want` of them. Returns false at the end of the file.
  bool fill(size_t want);
  // Moves the buffered bytes into a buffer of `capacity` bytes.
  void grow(size_t capacity);

  int fd_ = -1;
  std::unique_ptr<char[]> storage_;
  const char* data_ = nullptr;  // the buffer: storage_ or the caller's text
  size_t capacity_ = 0;
  size_t len_ = 0;              // bytes held in the buffer
  size_t pos_ = 0;              // next byte to read, within the buffer
  uint64_t window_start_ = 0;   // file offset of data_[0]
  bool at_eof_ = false;         // the file has no bytes after the buffer's
  // What a search for NUL bytes found, kept for the lines that follow: from
  // nul_from_ to next_nul_ the buffer holds none, and at next_nul_ is one when
  // nul_found_ (else the search stopped there). nul_from_ past len_: nothing known.
  size_t nul_from_ = SIZE_MAX;
  size_t next_nul_ = 0;
  bool nul_found_ = false;
};

}  // namespace zerb

#endif  // ZERB_INPUT_LINE_READER_H_
