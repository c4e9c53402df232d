#include "data/number_list.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/files.h"

namespace {

// Longest path open accepts; a longer one fails like a missing file.
constexpr size_t PATH_MAX_CHARS = 4096;

constexpr int32_t INT32_LOW = -2147483647 - 1;
constexpr int32_t INT32_HIGH = 2147483647;

uint32_t bits_of(int64_t value) {
    // Values beyond the signed 32-bit range stop at its ends.
    if (value > INT32_HIGH) {
        value = INT32_HIGH;
    } else if (value < INT32_LOW) {
        value = INT32_LOW;
    }
    return static_cast<uint32_t>(static_cast<int32_t>(value));
}

// Lines and columns stop at the top of their range: a line of more than
// 2^31 bytes keeps reporting the last column rather than wrapping.
void step(int32_t& counter) {
    if (counter < INT32_HIGH) {
        ++counter;
    }
}

// What a name that is no regular file is, for the message.
const char* not_regular_phrase(FileKind kind) {
    switch (kind) {
        case FILE_KIND_FOLDER:
            return "a directory, not a regular file";
        case FILE_KIND_FIFO:
            return "a FIFO, not a regular file";
        case FILE_KIND_DEVICE:
            return "a device, not a regular file";
        case FILE_KIND_SOCKET:
            return "a socket, not a regular file";
        default:
            return "not a regular file";
    }
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The digit's value in base 16, or 16 when c is no digit of any base here.
uint32_t digit_value(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<uint32_t>(c - '0');
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<uint32_t>(c - 'A' + 10);
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<uint32_t>(c - 'a' + 10);
    }
    return 16;
}

bool is_exponent_letter(char c) {
    return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

// Rounds v >= 0 to the nearest integer, a half going to the even neighbour.
// The caller keeps v below 1e11, where floor and the subtraction are exact.
int64_t round_half_even(double v) {
    const double whole = std::floor(v);
    const double rest = v - whole;
    auto n = static_cast<int64_t>(whole);
    if (rest > 0.5 || (rest == 0.5 && n % 2 != 0)) {
        ++n;
    }
    return n;
}

// The digits and the point of a fractional number's text, copied into a
// buffer of their own for strtod, which knows no D as an exponent letter and
// must not see the characters after the form.
struct Mantissa {
    char form[NUMBER_MAX_CHARS + 1];
    int32_t form_len = 0;
    int32_t digits = 0;
    int32_t int_digits = 0;      // digits before the point
    int32_t leading_zeros = -1;  // zeros before the first non-zero digit; -1: all zeros
};

// Reads the mantissa from t[i]; i moves past it.
void scan_mantissa(const char* t, int32_t n, int32_t& i, Mantissa& m) {
    int32_t zeros_seen = 0;
    bool point = false;
    for (; i < n; ++i) {
        const char c = t[i];
        if (is_digit(c)) {
            ++m.digits;
            if (!point) {
                ++m.int_digits;
            }
            if (m.leading_zeros < 0) {
                if (c == '0') {
                    ++zeros_seen;
                } else {
                    m.leading_zeros = zeros_seen;
                }
            }
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
        m.form[m.form_len++] = c;
    }
}

// Reads an exponent (D or E, a sign, digits) from t[i] into the form and
// returns its value; i moves past it. An exponent letter without digits is
// not part of the number and leaves i alone.
int64_t scan_exponent(const char* t, int32_t n, int32_t& i, Mantissa& m) {
    int64_t exponent = 0;
    if (i >= n || !is_exponent_letter(t[i])) {
        return 0;
    }
    int32_t k = i + 1;
    bool exponent_negative = false;
    if (k < n && (t[k] == '+' || t[k] == '-')) {
        exponent_negative = t[k] == '-';
        ++k;
    }
    if (k >= n || !is_digit(t[k])) {
        return 0;
    }
    m.form[m.form_len++] = 'e';
    if (exponent_negative) {
        m.form[m.form_len++] = '-';
    }
    for (; k < n && is_digit(t[k]); ++k) {
        // Past a billion the exponent decides nothing more.
        if (exponent < 1'000'000'000) {
            exponent = exponent * 10 + (t[k] - '0');
        }
        m.form[m.form_len++] = t[k];
    }
    i = k;
    return exponent_negative ? -exponent : exponent;
}

// The magnitude of a number whose mantissa has a non-zero digit, rounded
// half to even. The value lies in [10^(order - 1), 10^order). Outside the
// window in which a double holds it exactly enough, the result is known
// already: from 10^10 on it is beyond the 32-bit range, below 0.1 it rounds
// to 0.
int64_t fractional_whole(Mantissa& m, int64_t exponent) {
    const int64_t order = m.int_digits - m.leading_zeros + exponent;
    if (order > 10) {
        return INT64_C(100'000'000'000);
    }
    if (order < 0) {
        return 0;
    }
    // strtod rather than from_chars: the browser build's library has no
    // floating-point from_chars. The form holds only digits, a point, 'e'
    // and '-', which every locale reads alike; the game sets none.
    m.form[m.form_len] = '\0';
    char* end = nullptr;
    const double d = std::strtod(m.form, &end);
    return end == m.form + m.form_len ? round_half_even(d) : 0;
}

NumberValue convert_fractional(const char* t, int32_t n, int32_t i) {
    NumberValue v{0, NUMBER_FRACTIONAL, 0, false, false};
    bool negative = false;
    if (i < n && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        ++i;
    }
    Mantissa m;
    scan_mantissa(t, n, i, m);
    if (m.digits == 0) {
        // A sign or a point alone is no number.
        return v;
    }
    const int64_t exponent = scan_exponent(t, n, i, m);
    v.used = i;
    v.well_formed = i == n;
    if (m.leading_zeros < 0) {
        return v;  // every digit is 0
    }
    const int64_t whole = fractional_whole(m, exponent);
    if (whole > INT32_HIGH) {
        v.saturated = !(negative && whole == INT64_C(2147483648));
    }
    v.bits = bits_of(negative ? -whole : whole);
    return v;
}

NumberValue convert_prefixed(const char* t, int32_t n, int32_t i, uint32_t base) {
    NumberValue v{0, NUMBER_PREFIXED, 0, false, false};
    i += 2;
    uint32_t bits = 0;
    int32_t digits = 0;
    for (; i < n; ++i) {
        const uint32_t d = digit_value(t[i]);
        if (d >= base) {
            break;
        }
        // Only the low 32 bits are kept, however many digits there are.
        const uint64_t wide = static_cast<uint64_t>(bits) * base + d;
        if ((wide >> 32) != 0) {
            v.saturated = true;
        }
        bits = static_cast<uint32_t>(wide);
        ++digits;
    }
    if (digits == 0) {
        return v;  // no digit after the prefix, a sign after it included
    }
    v.bits = bits;
    v.used = i;
    v.well_formed = i == n;
    return v;
}

NumberValue convert_decimal(const char* t, int32_t n, int32_t i) {
    NumberValue v{0, NUMBER_DECIMAL, 0, false, false};
    bool negative = false;
    if (i < n && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        ++i;
    }
    int64_t magnitude = 0;
    int32_t digits = 0;
    for (; i < n && is_digit(t[i]); ++i) {
        // Anything past 2^31 saturates; stop growing there.
        if (magnitude <= INT32_HIGH) {
            magnitude = magnitude * 10 + (t[i] - '0');
        }
        ++digits;
    }
    if (digits == 0) {
        return v;
    }
    v.saturated = magnitude > (negative ? INT64_C(2147483648) : INT64_C(2147483647));
    v.bits = bits_of(negative ? -magnitude : magnitude);
    v.used = i;
    v.well_formed = i == n;
    return v;
}

}  // namespace

NumberValue convert_number_text(const char* text, int32_t length) {
    if (text == nullptr || length <= 0) {
        return NumberValue{0, NUMBER_EMPTY, 0, false, false};
    }
    // The reader never makes a longer text; cut one from elsewhere the same way.
    if (length > NUMBER_MAX_CHARS) {
        length = NUMBER_MAX_CHARS;
    }
    // Fractional when a point or an exponent letter came before any
    // ampersand: after one, E and D are hexadecimal digits.
    bool fractional = false;
    for (int32_t k = 0; k < length && text[k] != '&'; ++k) {
        if (text[k] == '.' || is_exponent_letter(text[k])) {
            fractional = true;
            break;
        }
    }
    // Kept: only blanks (32) lead a number; a tab, which only quotes can put into
    // a text, is a character like any other.
    int32_t i = 0;
    while (i < length && text[i] == ' ') {
        ++i;
    }
    if (fractional) {
        return convert_fractional(text, length, i);
    }
    if (i + 1 < length && text[i] == '&') {
        switch (text[i + 1]) {
            case 'H':
            case 'h':
                return convert_prefixed(text, length, i, 16);
            case 'O':
            case 'o':
                return convert_prefixed(text, length, i, 8);
            case 'B':
            case 'b':
                return convert_prefixed(text, length, i, 2);
            default:
                break;
        }
    }
    return convert_decimal(text, length, i);
}

uint32_t number_text_value(const char* text, int32_t length) {
    return convert_number_text(text, length).bits;
}

bool NumberListReader::open(const char* path) {
    close();
    failure = NUMBER_OPENED;
    open_errno = 0;
    not_regular = "";
    if (path == nullptr) {
        failure = NUMBER_OPEN_SYSTEM;
        open_errno = ENOENT;
        return false;
    }
    const size_t length = std::strlen(path);
    if (length >= PATH_MAX_CHARS) {
        failure = NUMBER_OPEN_PATH_TOO_LONG;
        return false;
    }
    std::array<char, PATH_MAX_CHARS> native{};
    for (size_t k = 0; k < length; ++k) {
        native[k] = path[k] == '\\' || path[k] == '/' ? PATH_SEPARATOR : path[k];
    }
    // Departure: only regular files are data, and a FIFO or a device
    // never holds the game up.
    FileOpenFailure refusal;
    file = open_regular_file(native.data(), refusal);
    if (file == nullptr) {
        if (refusal.status == FILE_READ_NOT_REGULAR) {
            failure = NUMBER_OPEN_NOT_REGULAR;
            not_regular = not_regular_phrase(refusal.kind);
        } else {
            failure = NUMBER_OPEN_SYSTEM;
            open_errno = refusal.error;
        }
        return false;
    }
    is_open = true;
    refill();
    if (std::ferror(file) != 0) {
        open_errno = errno;
        close();
        failure = NUMBER_OPEN_SYSTEM;
        return false;
    }
    return true;
}

bool NumberListReader::rewind() {
    if (!is_open) {
        return false;
    }
    if (file != nullptr) {
        std::clearerr(file);
        if (std::fseek(file, 0, SEEK_SET) != 0) {
            return false;
        }
    }
    memory_taken = 0;
    start();
    return true;
}

const char* NumberListReader::failure_text() const {
    switch (failure) {
        case NUMBER_OPENED:
            return "";
        case NUMBER_OPEN_SYSTEM:
            return open_errno != 0 ? std::strerror(open_errno) : "not a readable file";
        case NUMBER_OPEN_NOT_REGULAR:
            return not_regular;
        case NUMBER_OPEN_PATH_TOO_LONG:
            break;
    }
    return "the path is too long";
}

NumberFileStatus number_file_status(const NumberListReader& reader) {
    NumberFileStatus status;
    status.opened = reader.is_open;
    status.cut_short = reader.cut_short;
    if (!reader.is_open) {
        const bool missing = reader.failure == NUMBER_OPEN_SYSTEM &&
                             (reader.open_errno == ENOENT || reader.open_errno == ENOTDIR);
        const char* why = missing ? "no such file" : reader.failure_text();
        const size_t length = std::string_view(why).copy(status.why, sizeof status.why - 1);
        status.why[length] = '\0';
        // The system's words start with a capital; the message goes on after a colon.
        if (status.why[0] >= 'A' && status.why[0] <= 'Z') {
            status.why[0] = static_cast<char>(status.why[0] - 'A' + 'a');
        }
    }
    return status;
}

bool NumberListReader::open_bytes(const unsigned char* data, size_t size, size_t chunk_bytes) {
    close();
    memory = data;
    memory_size = data == nullptr ? 0 : size;
    memory_chunk = chunk_bytes < 1 || chunk_bytes > chunk.size() ? chunk.size() : chunk_bytes;
    is_open = true;
    failure = NUMBER_OPENED;
    open_errno = 0;
    refill();
    return true;
}

void NumberListReader::start() {
    chunk_fill = 0;
    pos = 0;
    chunk_offset = 0;
    at_end = false;
    cut_short = false;
    line = 1;
    column = 1;
    last = NumberInfo{};
    refill();
}

void NumberListReader::close() {
    if (file != nullptr) {
        (void)std::fclose(file);  // opened for reading: its close loses nothing
        file = nullptr;
    }
    memory = nullptr;
    memory_size = 0;
    memory_taken = 0;
    memory_chunk = chunk.size();
    chunk_fill = 0;
    pos = 0;
    chunk_offset = 0;
    is_open = false;
    at_end = false;
    cut_short = false;
    line = 1;
    column = 1;
}

void NumberListReader::refill() {
    chunk_offset += static_cast<int64_t>(chunk_fill);
    pos = 0;
    chunk_fill = 0;
    const int64_t room = limit > chunk_offset ? limit - chunk_offset : 0;
    size_t wanted = chunk.size();
    if (room < static_cast<int64_t>(wanted)) {
        wanted = static_cast<size_t>(room);
    }
    if (file != nullptr) {
        if (wanted == 0) {
            // Departure: the file is read up to the limit and the rest reads as
            // its end. One byte more tells whether the file was cut.
            unsigned char probe = 0;
            cut_short = std::fread(&probe, 1, 1, file) == 1;
            return;
        }
        chunk_fill = std::fread(chunk.data(), 1, wanted, file);
    } else if (memory != nullptr) {
        if (wanted == 0) {
            cut_short = memory_taken < memory_size;
            return;
        }
        chunk_fill = memory_size - memory_taken;
        if (chunk_fill > memory_chunk) {
            chunk_fill = memory_chunk;
        }
        if (chunk_fill > wanted) {
            chunk_fill = wanted;
        }
        std::memcpy(chunk.data(), memory + memory_taken, chunk_fill);
        memory_taken += chunk_fill;
    }
}

int NumberListReader::peek_next_chunk() {
    if (!is_open || at_end) {
        return -1;
    }
    refill();
    if (chunk_fill == 0) {
        // A read error ends the file like its real end.
        at_end = true;
        return -1;
    }
    return chunk[pos];
}

bool NumberListReader::has_more() {
    return is_open && peek() >= 0;
}

int32_t NumberListReader::read_int() {
    return static_cast<int32_t>(read_bits());
}

uint32_t NumberListReader::read_uint() {
    return read_bits();
}

void NumberListReader::skip_blanks() {
    int c = peek();
    while (c == ' ' || c == '\t') {
        ++pos;
        step(column);
        c = peek();
    }
}

void NumberListReader::end_line(int c) {
    if (c == '\r' && peek() == '\n') {
        ++pos;
    }
    step(line);
    column = 1;
}

void NumberListReader::set_empty_field() {
    // The loaders' usual case past the end of a short file, so only the
    // fields that change are set.
    NumberInfo& info = last;
    info.start = info.end = offset();
    info.line = line;
    info.column = column;
    info.text[0] = '\0';
    info.source[0] = '\0';
    info.length = 0;
    info.ended_by = is_open ? NUMBER_END_FILE : NUMBER_END_NONE;
    info.separator = NUMBER_END_NONE;
    info.quoted = info.quote_open = info.overlong = false;
    info.value = NumberValue{0, NUMBER_EMPTY, 0, false, false};
}

int32_t NumberListReader::take_field_text() {
    NumberInfo& info = last;
    bool quoted = false;
    bool ampersand = false;
    int32_t length = 0;
    for (;;) {
        const int c = peek();
        if (c < 0) {
            info.ended_by = NUMBER_END_FILE;
            break;
        }
        ++pos;
        if (c == '\n' || c == '\r') {
            // Inside quotes too: a line break always ends the number.
            end_line(c);
            info.ended_by = NUMBER_END_LINE_BREAK;
            break;
        }
        step(column);
        if (!quoted) {
            if (c == ' ' || c == '\t') {
                info.ended_by = NUMBER_END_BLANK;
                break;
            }
            if (c == ',') {
                info.ended_by = NUMBER_END_COMMA;
                break;
            }
            if (c == '"' && length == 0) {
                quoted = true;
                info.quoted = true;
                continue;
            }
        } else if (c == '"') {
            quoted = false;  // the number goes on after its closing quote
            continue;
        }
        if (length == NUMBER_MAX_CHARS) {
            // An overlong field is still one number: its text stops at the
            // limit and the rest of it is skipped, so that the numbers after
            // it keep their places.
            info.overlong = true;
            continue;
        }
        auto stored = static_cast<char>(static_cast<unsigned char>(c));
        if (stored == '&') {
            ampersand = true;
        } else if (!ampersand && (stored == 'D' || stored == 'd')) {
            stored = stored == 'D' ? 'E' : 'e';
        }
        info.source[length] = static_cast<char>(static_cast<unsigned char>(c));
        info.text[length++] = stored;
    }
    info.quote_open = quoted;
    return length;
}

void NumberListReader::take_separator() {
    // A blank before a comma or a line break must not start an empty field.
    skip_blanks();
    const int c = peek();
    if (c == ',') {
        ++pos;
        step(column);
        last.separator = NUMBER_END_COMMA;
    } else if (c == '\n' || c == '\r') {
        ++pos;
        end_line(c);
        last.separator = NUMBER_END_LINE_BREAK;
    }
}

uint32_t NumberListReader::read_bits() {
    if (peek() < 0) {
        // No file, or every byte read: an empty field.
        set_empty_field();
        return 0;
    }
    NumberInfo& info = last;
    info = NumberInfo{};
    skip_blanks();
    info.start = offset();
    info.line = line;
    info.column = column;
    const int32_t length = take_field_text();
    if (info.ended_by == NUMBER_END_BLANK) {
        take_separator();
    }
    info.end = offset();
    info.length = length;
    info.value = convert_number_text(info.text, length);
    return info.value.bits;
}
