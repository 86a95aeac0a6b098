// Reads the dot file line by line, as a C line read into a fixed buffer would,
// with positions that can be saved and gone back to, in memory of its own size
// whatever the length of a line.
#ifndef ZERB_INPUT_LINE_READER_H_
#define ZERB_INPUT_LINE_READER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace zerb {

// A read longer than this is not held: it is given in its short form (see read_line).
inline constexpr size_t kMaxHeldRead = size_t{1} << 20;

class LineReader {
 public:
  // Reads the open file descriptor `fd`, which it does not own, in blocks of
  // `block_size` bytes (more when a line is longer, up to `max_held`).
  explicit LineReader(int fd, size_t block_size = size_t{1} << 20,
                      size_t max_held = kMaxHeldRead);
  // Reads `data`, which must outlive the reader.
  explicit LineReader(std::string_view data, size_t max_held = SIZE_MAX);
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Reads the next piece of the file that a buffer of `line_size` bytes takes: at
  // most line_size - 1 bytes, up to and including a line feed. Returns false at the
  // end of the file. `line` receives the piece up to its first NUL byte, which is
  // what the buffer holds as text. Throws InputReadError when reading fails.
  //
  // A piece longer than `max_held` bytes is given in a short form that every
  // check and scan of a line takes as it takes the piece: the first four values,
  // each cut after 81 characters, one blank apart, then the first character that
  // no dot line may hold, if any; ";" for a comment, "" for a blank line. (Four
  // values, or as many as keep_values says.)
  bool read_line(int64_t line_size, std::string_view& line);

  // Dot lines may hold the characters of numbers in exponent form (+, e, E): the
  // short form keeps them as it keeps digits.
  void allow_exponent_form(bool allowed) { exponent_form_ = allowed; }
  // The short form keeps the first `count` values (4 to 7), as many as the run reads.
  void keep_values(int count) { kept_values_ = count; }

  // True when the last read holds a carriage return that a byte other than a line
  // feed follows within it: lines ended by carriage returns alone, which this
  // reader takes as one line. One search covers the next few kilobytes; a read
  // given in its short form is searched in the file.
  bool last_has_lone_carriage_return();

  // The file offset where the last read began.
  uint64_t last_start() const { return last_start_; }
  // True when the last read ended with a line feed.
  bool last_ended_line() const { return last_ended_line_; }
  // The file offset of the character at `pos` in the text the last read gave
  // (`pos` may be its size: the end of its last value or character).
  uint64_t offset_of(size_t pos) const {
    return short_form_ ? short_.origin[pos] : last_start_ + pos;
  }
  // Copies up to `n` bytes of the file from `offset` into `out` without moving;
  // returns how many there were.
  size_t read_at(uint64_t offset, char* out, size_t n) const;

  // The file offset of the next byte read_line takes.
  uint64_t tell() const { return window_start_ + pos_; }
  // The file it reads, or -1 for bytes in memory.
  int fd() const { return fd_; }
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
  // Reads the piece from pos_ on, of at most `most` bytes, into its short form.
  void read_short_form(size_t most);

  // The short form of a piece too long to hold, and where each of its bytes
  // came from.
  static constexpr size_t kShortMax = 7 * 82 + 1;
  struct ShortForm {
    char text[kShortMax];
    uint64_t origin[kShortMax + 1];
    size_t size = 0;
  };

  int fd_ = -1;
  std::unique_ptr<char[]> storage_;
  const char* data_ = nullptr;  // the buffer: storage_ or the caller's text
  size_t capacity_ = 0;
  size_t len_ = 0;              // bytes held in the buffer
  size_t pos_ = 0;              // next byte to read, within the buffer
  uint64_t window_start_ = 0;   // file offset of data_[0]
  bool at_eof_ = false;         // the file has no bytes after the buffer's
  size_t max_held_ = SIZE_MAX;  // longest piece read into the buffer whole
  uint64_t last_start_ = 0;
  bool last_ended_line_ = false;
  bool short_form_ = false;     // the last read gave short_
  bool exponent_form_ = false;  // see allow_exponent_form
  int kept_values_ = 4;         // see keep_values
  ShortForm short_;
  // What a search for NUL bytes found, kept for the lines that follow: from
  // nul_from_ to next_nul_ the buffer holds none, and at next_nul_ is one when
  // nul_found_ (else the search stopped there). nul_from_ past len_: nothing known.
  size_t nul_from_ = SIZE_MAX;
  size_t next_nul_ = 0;
  bool nul_found_ = false;
  // The file's bytes from offset cr_free_from_ to cr_free_to_ hold no carriage return.
  uint64_t cr_free_from_ = 0;
  uint64_t cr_free_to_ = 0;
};

}  // namespace zerb

#endif  // ZERB_INPUT_LINE_READER_H_
