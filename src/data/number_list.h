// The number-list text format of every data file, and its reader.
//
// A file is a sequence of numbers separated by commas, blanks, tabs and line
// breaks; a number's meaning comes from its position alone. Every empty
// field, and every read past the end of the file, gives 0.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

inline constexpr int32_t NUMBER_MAX_CHARS = 67;

// Bytes the reader takes from its file at a time.
inline constexpr size_t NUMBER_READER_CHUNK = 4096;

// Bytes of a file the reader takes at most, far above any real data file:
// past them the rest reads as the end of the file, so that no file, however
// large or however fast it grows, holds up a load for long.
inline constexpr int64_t NUMBER_FILE_LIMIT = int64_t{64} * 1024 * 1024;

// Why open failed, for the tools' messages.
enum NumberOpenFailure : int32_t {
    NUMBER_OPENED,
    NUMBER_OPEN_SYSTEM,       // the system refused: see NumberListReader::open_errno
    NUMBER_OPEN_NOT_REGULAR,  // a directory, FIFO, device or socket: only regular files are data
    NUMBER_OPEN_PATH_TOO_LONG,
};

// What ended a field, for tools that report on a file.
enum NumberEnd : int32_t {
    NUMBER_END_NONE,  // no file open, or nothing read yet
    NUMBER_END_COMMA,
    NUMBER_END_LINE_BREAK,  // LF, CR or CR LF
    NUMBER_END_BLANK,       // a blank or tab, followed by the separator step
    NUMBER_END_FILE,
};

// Which of the three conversions gave a text its value.
enum NumberKind : int32_t {
    NUMBER_EMPTY,       // no text at all: an empty field
    NUMBER_FRACTIONAL,  // a point or an exponent letter came before any ampersand
    NUMBER_PREFIXED,    // &H, &O or &B
    NUMBER_DECIMAL,     // everything else, words included
};

// The value of one text and how much of the text it came from.
struct NumberValue {
    uint32_t bits;  // read_int gives these as signed, read_uint as they are
    NumberKind kind;
    int32_t used;      // characters of the text that made the value, leading blanks included
    bool well_formed;  // the whole text is one number of its kind, with the digits it needs
    bool saturated;    // beyond the signed 32-bit range, or more than 32 bits of digits
};

// What the reader knows about the field it read last. Filled by every read;
// the game never looks at it, the companion tools do.
struct NumberInfo {
    int64_t start;   // offset of the field's first byte after the skipped blanks and tabs
    int64_t end;     // offset just past the field, its terminator and the separator step
    int32_t line;    // line and column of the byte at start, both from 1; a CR LF
    int32_t column;  // pair is one line break, and every byte is one column; both stop
                     // at INT32_MAX rather than wrap
    char text[NUMBER_MAX_CHARS + 1];    // the stored text, NUL-terminated (may hold NULs)
    char source[NUMBER_MAX_CHARS + 1];  // the same bytes as the file has them (D and d kept),
                                        // for messages that quote the file
    int32_t length;
    NumberEnd ended_by;   // what ended the field
    NumberEnd separator;  // after a blank: what the separator step consumed (comma, line break
                          // or nothing, NUMBER_END_NONE)
    bool quoted;          // the field opened quotes
    bool quote_open;      // the field ended while its quotes were still open
    bool overlong;        // the text reached NUMBER_MAX_CHARS and the rest of the field was
                          // skipped, at least one byte of it text
    NumberValue value;
};

// Reads one file front to back through a buffer of NUMBER_READER_CHUNK bytes.
// At most one file is open at a time.
struct NumberListReader {
    bool is_open = false;  // a file or bytes are open
    int32_t line = 1;      // position of the next byte, for NumberInfo; saturating
    int32_t column = 1;
    NumberInfo last{};
    // Bytes taken from a file at most; tests lower it to reach it with small
    // files. Kept across open and close.
    int64_t limit = NUMBER_FILE_LIMIT;
    bool cut_short = false;                     // the file has bytes past `limit`, read as its end
    NumberOpenFailure failure = NUMBER_OPENED;  // of the last open
    int open_errno = 0;                         // with NUMBER_OPEN_SYSTEM
    const char* not_regular = "";  // with NUMBER_OPEN_NOT_REGULAR: "a FIFO, not a regular file"...

    NumberListReader() = default;
    NumberListReader(const NumberListReader&) = delete;
    NumberListReader& operator=(const NumberListReader&) = delete;
    ~NumberListReader() { close(); }

    // Opens the file at path, relative to the working directory; backslashes
    // and forward slashes both separate folder names. Closes any file open
    // before. False when the file cannot be opened or read, or is no regular
    // file (a folder, a FIFO, a device, a socket: none of them is data, and
    // some would never end or block the opening): every read then gives 0,
    // and `failure` says why. Never waits for a writer or a device.
    bool open(const char* path);
    // Starts the open file again from its first byte, as a second open of
    // the same file would, without opening it again. False when it cannot.
    bool rewind();
    // Why the last open failed, as a phrase for a message ("a FIFO, not a
    // regular file", or the system's reason); "" after a successful open.
    const char* failure_text() const;
    // Reads the size bytes at data as if they were a file's, through the
    // same buffer, limit and steps as a file; they must stay in place until
    // close. The game reads a level given as bytes this way; the fuzz targets
    // and tests may take smaller chunks (1 to NUMBER_READER_CHUNK bytes) to
    // reach the chunk boundaries with small inputs.
    bool open_bytes(const unsigned char* data, size_t size,
                    size_t chunk_bytes = NUMBER_READER_CHUNK);
    int32_t read_int();
    uint32_t read_uint();  // the same 32 bits that read_int gives
    void close();
    // True while unread bytes remain in the open file.
    bool has_more();

  private:
    // The buffer, private to the reader's own procedures.
    std::FILE* file = nullptr;
    const unsigned char* memory = nullptr;  // open_bytes: the caller's bytes
    size_t memory_size = 0;
    size_t memory_taken = 0;
    size_t memory_chunk = NUMBER_READER_CHUNK;  // bytes a refill takes from memory
    std::array<unsigned char, NUMBER_READER_CHUNK> chunk{};
    size_t chunk_fill = 0;
    size_t pos = 0;            // next byte in chunk
    int64_t chunk_offset = 0;  // file offset of chunk[0]
    bool at_end = false;       // the file has no bytes past the chunk

    // The next number's 32 bits; read_int and read_uint only differ in type.
    uint32_t read_bits();
    // Its steps: the field past the end of the file; the blanks before a
    // field or a separator; the field's text up to what ends it; after a
    // blank, the separator step; the rest of a line break just taken.
    void set_empty_field();
    void skip_blanks();
    int32_t take_field_text();
    void take_separator();
    void end_line(int c);
    // The next byte, or -1 at the end of the file.
    int peek() { return pos < chunk_fill ? chunk[pos] : peek_next_chunk(); }
    int peek_next_chunk();
    void refill();
    void start();
    int64_t offset() const { return chunk_offset + static_cast<int64_t>(pos); }
};

// What a loader met in its file, taken before it closes the reader. The
// game's loaders return it and start-up says what went wrong; nothing else
// depends on it.
struct NumberFileStatus {
    bool opened = false;
    bool cut_short = false;  // bytes past the reader's limit were read as the end
    char why[96] = {};       // when not opened: why, lower case ("no such file")
};

// The status of the reader's file as it stands: call before close.
NumberFileStatus number_file_status(const NumberListReader& reader);

// Opens the file at path, hands the reader to `read` (whose reads all give
// 0 when the file could not be opened), closes it and returns what the
// reader met: the game's loaders of the level, the font and the sprites.
template <typename Read>
NumberFileStatus load_number_file(const char* path, Read read) {
    NumberListReader reader;
    reader.open(path);
    read(reader);
    const NumberFileStatus status = number_file_status(reader);
    reader.close();
    return status;
}

// The value of one number's text by the format's three tests, in their
// order. Decimal and fractional values saturate at the signed 32-bit range;
// prefixed texts keep their low 32 bits.
// A text longer than NUMBER_MAX_CHARS is cut there, as the reader cuts it.
NumberValue convert_number_text(const char* text, int32_t length);
uint32_t number_text_value(const char* text, int32_t length);
