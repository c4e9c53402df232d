// Level links: byte-exact round trips, the forms a link is pasted in, and
// the links that must be refused without unpacking them whole.
#include "data/link_codec.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "check_run.h"
#include "data/data_files.h"
#include "data/run_file.h"

namespace {

// Through a string stream: g++ 12 sees a null pointer that is not there when
// istreambuf_iterator is inlined under ThreadSanitizer.
std::string read_file(const std::string& path) {
    // A file that cannot be opened streams no characters, so it reads as an empty string rather
    // than failing here; the callers' comparisons then fail instead.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The path is built from CARBLAST_SOURCE_DIR, so the level is read from the source tree, not from
// a copy beside the test binary.
std::string shipped_level() {
    return read_file(std::string(CARBLAST_SOURCE_DIR) + "/dat/map/lev1.dat");
}

// A raw DEFLATE stream of bytes, written in base64url by the encoder's own
// alphabet (what a hostile page could hand out).
std::string raw_deflate(const std::string& bytes) {
    // Window bits of -15 ask zlib for a raw DEFLATE stream with no zlib header or checksum, and
    // level 9 is its strongest packing.
    z_stream s{};
    deflateInit2(&s, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives an upper bound on the packed size, so the single deflate call with
    // Z_FINISH below always has room to finish the stream; the string is then cut down to
    // total_out.
    std::string out(deflateBound(&s, bytes.size()), '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    // The uInt cast holds for every input here; the largest is 64 MiB.
    s.avail_in = static_cast<uInt>(bytes.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// Bytes are shifted into acc 8 bits at a time and taken out 6 bits at a time from the top of the
// bits not yet used; bits stays below 6 after each inner loop, and bits shifted past the top of
// acc are never needed again. No '=' padding is written. Example: "ab" gives 16 bits, two
// characters use 12, and the last 4 are shifted left by 2 to give a third, "YWI".
std::string base64url(const std::string& bytes) {
    static constexpr char A[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (const char c : bytes) {
        acc = acc << 8 | static_cast<uint8_t>(c);
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += A[(acc >> bits) & 63U];
        }
    }
    // Leftover bits are padded with zeros on the right. This is the form the decoder must accept,
    // and the "low bits left over" case below breaks it.
    if (bits > 0) {
        out += A[(acc << (6 - bits)) & 63U];
    }
    return out;
}

// EXPECT_TRUE records a failed encode but does not stop the test, so callers still get whatever
// payload link_encode left. That lets the case tables below build payloads inline.
std::string encoded(const std::string& bytes) {
    std::string payload;
    EXPECT_TRUE(link_encode(bytes, payload));
    return payload;
}

TEST(LevelLinkTest, RoundTripsAreByteExact) {
    // The fixed seed makes the noise identical on each run. Random bytes barely compress, so the
    // packed form can be larger than the input.
    std::mt19937 random(7);
    std::string noise(5000, '\0');
    for (char& c : noise) {
        // Only the low 8 bits of each 32-bit draw are kept by the char cast.
        c = static_cast<char>(random());
    }
    // The cases cover the empty input, a single byte, a NUL byte, mixed line ends, incompressible
    // noise and a level of exactly LINK_MAX_BYTES, the largest the encoder accepts.
    const std::string cases[] = {
        shipped_level(),
        "",
        "1",
        std::string(1, '\0'),
        "1,2,3\r\n\r4\n",
        noise,
        std::string(LINK_MAX_BYTES, '1'),
    };
    for (const std::string& bytes : cases) {
        // back starts non-empty, so a decoder that appended instead of replacing would fail the
        // comparison below.
        std::string back = "junk";
        const std::string payload = encoded(bytes);
        // The payload may hold only the 64 URL-safe characters: no '+', '/' or '=' padding.
        EXPECT_EQ(payload.find_first_not_of(
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos);
        ASSERT_EQ(link_decode(payload, back), LINK_OK) << bytes.size();
        EXPECT_TRUE(back == bytes) << bytes.size();
    }
    std::string payload = "x";
    // One byte past LINK_MAX_BYTES must be refused by the encoder itself, not only by the decoder.
    EXPECT_FALSE(link_encode(std::string(LINK_MAX_BYTES + 1, '1'), payload));
    // The shipped level fits a link that any chat or mail program keeps whole.
    EXPECT_LT(encoded(shipped_level()).size(), 1000U);
}

TEST(LevelLinkTest, TheLevelIsFoundInEveryFormALinkIsPastedIn) {
    // Each pasted form is paired with the payload that must be cut out of it: a full address, a
    // relative page, a bare fragment, a key without '#', the payload alone, blanks around it, and
    // an empty payload after the key.
    const struct {
        const char* link;
        const char* payload;
    } cases[] = {
        {"http://127.0.0.1:8000/carblast.html#level=AbC-_9", "AbC-_9"},
        {"carblast.html#level=AbC", "AbC"},
        {"#level=AbC", "AbC"},
        {"level=AbC", "AbC"},
        {"AbC", "AbC"},
        {"  AbC\n", "AbC"},
        {"https://example.org/carblast.html#level=", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(level_link_payload(c.link), c.payload) << c.link;
    }
}

TEST(LevelLinkTest, DamagedAndOversizedLinksAreRefused) {
    // level is a valid payload. The first case appends '!' to it so that only the alphabet check
    // can refuse it.
    const std::string level = encoded("1,2,3\n");
    // trailing is a complete raw DEFLATE stream followed by one more byte, which the decoder must
    // not ignore.
    std::string trailing = raw_deflate("1,2,3\n") + "x";
    // The cases are ordered by the check that refuses them: the base64url form, then the DEFLATE
    // stream, then the unpacked size.
    const struct {
        const char* name;
        // "abcde" is refused because 5 characters carry 30 bits: 24 make 3 bytes, and the 6 left
        // over cannot make a byte. "AB" carries 12 bits: one byte uses 8, and the 4 left over hold
        // the 1 of 'B', where an encoder writes zeros. The empty payload is valid base64url but
        // holds no DEFLATE stream. A zlib header ahead of a raw stream is refused as well. The
        // last two unpack past LINK_MAX_BYTES. The 64 MiB one packs into a short payload and must
        // get the same status as a single byte over.
        std::string payload;
        LinkStatus status;
    } cases[] = {
        {"a character outside the alphabet", level + "!", LINK_NOT_BASE64URL},
        {"standard base64's plus", "ab+c", LINK_NOT_BASE64URL},
        {"padding", base64url("ab") + "=", LINK_NOT_BASE64URL},
        {"a length no encoder makes", "abcde", LINK_NOT_BASE64URL},
        {"low bits left over", "AB", LINK_NOT_BASE64URL},
        {"empty", "", LINK_NOT_DEFLATE},
        {"not DEFLATE", base64url("hello, world"), LINK_NOT_DEFLATE},
        {"cut short", encoded(shipped_level()).substr(0, 400), LINK_NOT_DEFLATE},
        {"bytes after the stream", base64url(trailing), LINK_NOT_DEFLATE},
        {"zlib header", base64url(std::string("\x78\xDA", 2) + raw_deflate("1")),
         LINK_NOT_DEFLATE},
        {"one byte over the limit",
         base64url(raw_deflate(std::string(LINK_MAX_BYTES + 1, 'x'))), LINK_TOO_LARGE},
        {"a small link of 64 MiB", base64url(raw_deflate(std::string(size_t{64} << 20, '\0'))),
         LINK_TOO_LARGE},
    };
    for (const auto& c : cases) {
        // bytes starts non-empty, so each refusal must be seen to clear the output rather than
        // leave partial or stale data behind.
        std::string bytes = "left over";
        EXPECT_EQ(link_decode(c.payload, bytes), c.status) << c.name;
        EXPECT_TRUE(bytes.empty()) << c.name;
        // Each refusal's message must mention the link, whatever the status.
        EXPECT_NE(std::string(level_link_message(c.status)).find("link"), std::string::npos);
    }
}

// ---- the golden vectors, read by the JavaScript tests too ----------------

struct LinkVectors {
    // link_vectors fills each field from one kind of tab-separated line in the vector file. The
    // payloads and bytes in accept and refuse are already expanded from their "stored:", "hex:",
    // "repeat:" and "file:" forms.
    std::map<std::string, std::string> sentences;       // kind -> sentence
    std::vector<std::array<std::string, 3>> accept;     // name, payload, bytes
    std::vector<std::array<std::string, 3>> refuse;     // name, payload, kind
    std::vector<std::array<std::string, 2>> paste;      // text, payload
    std::map<std::string, std::string> run_sentences;   // kind -> a run link's sentence
    std::vector<std::array<std::string, 2>> run_paste;  // text, payload after "#run="
};

std::vector<std::string> tab_fields(const std::string& line) {
    // Every tab ends a field, and empty fields are kept, so "a\t\tb" gives {"a", "", "b"}. A line
    // with no tab, the empty line included, gives one field, so f[0] always exists for the caller.
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        // When no tab is left, tab is npos and substr takes the rest of the line.
        fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

// count copies of byte in stored DEFLATE blocks of 16384 bytes, as zlib
// writes what it cannot pack.
std::string stored_deflate(size_t count, char byte) {
    // Each block is a header byte (1 for the last block, 0 otherwise), the length as 16 bits with
    // the low byte first, then the ones' complement of that length, then the raw bytes. Blocks of
    // 16384 always fit the 16-bit length.
    constexpr size_t BLOCK = 16384;
    // The max with 1 keeps a count of 0 as one empty final block, so the stream still ends.
    // Example: a count of 40000 gives 3 blocks of 16384, 16384 and 7232 bytes.
    const size_t blocks = std::max<size_t>(1, (count + BLOCK - 1) / BLOCK);
    std::string out;
    size_t left = count;
    for (size_t k = 0; k < blocks; ++k) {
        const size_t size = std::min(left, BLOCK);
        left -= size;
        const char header[] = {static_cast<char>(k + 1 == blocks ? 1 : 0),
                               static_cast<char>(size & 255U), static_cast<char>(size >> 8),
                               static_cast<char>(~size & 255U),
                               static_cast<char>((~size >> 8) & 255U)};
        out.append(header, sizeof header);
        out.append(size, byte);
    }
    return out;
}

// "stored:COUNT:HEX" builds a payload of COUNT copies of the byte HEX in stored blocks, so the
// vector file can name large or exact streams without holding them. Any other text is the payload
// as written. Example: "stored:3:ff" gives three 0xFF bytes in one final block.
std::string vector_payload(const std::string& form) {
    if (form.rfind("stored:", 0) != 0) {
        return form;
    }
    const size_t colon = form.find(':', 7);
    return base64url(
        stored_deflate(std::stoul(form.substr(7, colon - 7)),
                       static_cast<char>(std::stoul(form.substr(colon + 1), nullptr, 16))));
}

std::string vector_bytes(const std::string& form) {
    if (form.rfind("hex:", 0) == 0) {
        std::string out;
        // Hex digits are read in pairs after "hex:", and an odd last digit is dropped by the k + 1
        // < size bound.
        for (size_t k = 4; k + 1 < form.size(); k += 2) {
            out += static_cast<char>(std::stoul(form.substr(k, 2), nullptr, 16));
        }
        return out;
    }
    if (form.rfind("repeat:", 0) == 0) {
        // "repeat:COUNT:HEX" gives COUNT copies of one byte, parsed as in vector_payload.
        const size_t colon = form.find(':', 7);
        return std::string(std::stoul(form.substr(7, colon - 7)),
                           static_cast<char>(std::stoul(form.substr(colon + 1), nullptr, 16)));
    }
    if (form.rfind("file:", 0) == 0) {
        return read_file(std::string(CARBLAST_SOURCE_DIR) + "/" + form.substr(5));
    }
    // An unknown form fails the test and yields no bytes, so the vector it came from cannot pass.
    ADD_FAILURE() << "unknown bytes " << form;
    return {};
}

LinkVectors link_vectors() {
    std::istringstream in(
        read_file(std::string(CARBLAST_SOURCE_DIR) + "/tests/data/level_link_vectors.txt"));
    LinkVectors v;
    std::string line;
    // A line is taken only when both its tag and its field count match. A known tag with the wrong
    // count falls through to the check for comment lines and fails there. A repeated sentence kind
    // keeps the last line's sentence.
    while (std::getline(in, line)) {
        const std::vector<std::string> f = tab_fields(line);
        if (f[0] == "sentence" && f.size() == 3) {
            v.sentences[f[1]] = f[2];
        } else if (f[0] == "accept" && f.size() == 4) {
            v.accept.push_back({f[1], vector_payload(f[2]), vector_bytes(f[3])});
        } else if (f[0] == "refuse" && f.size() == 4) {
            v.refuse.push_back({f[1], vector_payload(f[2]), f[3]});
        } else if (f[0] == "paste" && f.size() == 3) {
            v.paste.push_back({f[1], f[2]});
        } else if (f[0] == "run-sentence" && f.size() == 3) {
            v.run_sentences[f[1]] = f[2];
        } else if (f[0] == "run-paste" && f.size() == 3) {
            v.run_paste.push_back({f[1], f[2]});
        } else {
            // Only empty lines and lines starting with '#' may be skipped without failing.
            EXPECT_TRUE(f[0].empty() || f[0][0] == '#') << "a vector line not understood: " << line;
        }
    }
    return v;
}

const char* status_kind(LinkStatus status) {
    // Each refusal status is mapped to the kind word used in the vector file. LINK_OK and
    // LINK_NO_MEMORY give "other", so a refuse vector that decodes cleanly fails its kind check.
    switch (status) {
        case LINK_NOT_BASE64URL:
            return "base64";
        case LINK_NOT_DEFLATE:
            return "deflate";
        case LINK_TOO_LARGE:
            return "large";
        case LINK_OK:
        case LINK_NO_MEMORY:
            break;
    }
    return "other";
}

TEST(LevelLinkTest, TheGoldenVectorsHoldHere) {
    const LinkVectors v = link_vectors();
    ASSERT_FALSE(v.accept.empty());
    ASSERT_FALSE(v.refuse.empty());
    // An accepted vector must decode to its bytes. Re-encoding those bytes here must also
    // round-trip, though the payload need not match the vector's own.
    for (const auto& [name, payload, bytes] : v.accept) {
        std::string back;
        ASSERT_EQ(link_decode(payload, back), LINK_OK) << name;
        EXPECT_TRUE(back == bytes) << name;
        EXPECT_EQ(link_decode(encoded(bytes), back), LINK_OK) << name;
        EXPECT_TRUE(back == bytes) << name;
    }
    for (const auto& [name, payload, kind] : v.refuse) {
        std::string back;
        const LinkStatus status = link_decode(payload, back);
        EXPECT_EQ(status_kind(status), kind) << name;
        // at() throws if the vector file lacks a sentence for a kind, and that stops this test
        // with an error.
        EXPECT_EQ(level_link_message(status), v.sentences.at(kind)) << name;
        EXPECT_EQ(run_link_message(status), v.run_sentences.at(kind)) << name;
    }
    for (const auto& [text, payload] : v.paste) {
        EXPECT_EQ(level_link_payload(text), payload) << text;
    }
    // This guard keeps the run-paste loop from passing with nothing in it, as the two ASSERT_FALSE
    // checks above do for accept and refuse.
    ASSERT_FALSE(v.run_paste.empty());
    for (const auto& [text, payload] : v.run_paste) {
        EXPECT_EQ(link_payload(text, RUN_LINK_KEY), payload) << text;
    }
}

// This fixture adds nothing. It gives these tests DataFilesTest's folder_, write_file and
// missing_file.
class LinkCommandTest : public DataFilesTest {};

TEST_F(LinkCommandTest, LinkAndUnlinkGiveBackTheSameFile) {
    // CR LF, blanks and the bytes 0x01 and 0xFF are appended to show that link and unlink carry
    // any bytes, not only well-formed levels.
    const std::string level = shipped_level() + "\r\n  ,odd bytes \x01\xFF";
    const std::string path = write_file("lev1.dat", level);
    const CheckRun made =
        run_check("link '" + path + "' --base 'http://127.0.0.1:8000/carblast.html#x'");
    ASSERT_EQ(made.exit_code, 0) << made.output;
    // The base's "#x" fragment is replaced by "#level=", not kept in front of it.
    ASSERT_EQ(made.output.rfind("http://127.0.0.1:8000/carblast.html#level=", 0), 0U)
        << made.output;
    // This drops the newline that ends link's output, which is assumed to be its one last
    // character.
    const std::string url = made.output.substr(0, made.output.size() - 1);
    const std::string back = (folder_ / "back.dat").string();
    const CheckRun read = run_check("unlink '" + url + "' -o '" + back + "'");
    ASSERT_EQ(read.exit_code, 0) << read.output;
    EXPECT_TRUE(read_file(back) == level);
    // The default base is the game page beside the workshop.
    EXPECT_EQ(run_check("link '" + path + "'").output.rfind("carblast.html#level=", 0), 0U);
}

TEST_F(LinkCommandTest, ARefusedLinkSaysWhyAndWritesNothing) {
    const std::string out = (folder_ / "out.dat").string();
    // A character outside the alphabet gives exit code 2, the damaged-link sentence, and no output
    // file.
    const CheckRun bad = run_check("unlink '#level=no!' -o '" + out + "'");
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_NE(bad.output.find("This level link is damaged"), std::string::npos) << bad.output;
    EXPECT_FALSE(std::ifstream(out).good());
    EXPECT_EQ(run_check("link '" + missing_file() + "'").exit_code, 2);
    EXPECT_EQ(run_check("link '" + folder_.string() + "'").exit_code, 2);
    // A FIFO nobody writes to is refused at once, not waited on.
    const std::string fifo = (folder_ / "fifo.dat").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const CheckRun waited = run_check("link '" + fifo + "'");
    EXPECT_EQ(waited.exit_code, 2);
    EXPECT_NE(waited.output.find("not a regular file"), std::string::npos) << waited.output;
    // Exit code 64 marks a usage error, as lint's usage tests below also expect.
    EXPECT_EQ(run_check("unlink AAAA").exit_code, 64);
    EXPECT_EQ(run_check("link").exit_code, 64);
}

}  // namespace

namespace {

// A small run on a small level, written as the recorder writes runs.
std::string small_run() {
    // The run text is built by run_file_text, so this test does not depend on a recorded file.
    // Only the last RunEnd value is derived here, as a checksum of a string.
    return run_file_text("1,2,3\n", "ABQ7A",
                         RunEnd{3, 1, 1, 3, 2, 0, 20, 3, 3, run_crc32("the level at the end")});
}

}  // namespace

// Runs travel as links as levels do: the first line tells link it holds a
// run, the key or what it unpacks to tells unlink.
TEST_F(LinkCommandTest, ARunFileTravelsAsARunLinkAndBack) {
    const std::string run = small_run();
    const std::string path = write_file("game.run", run);
    const CheckRun linked = run_check("link '" + path + "' --base https://example.org/c.html");
    ASSERT_EQ(linked.exit_code, 0) << linked.output;
    // A base without a fragment gets "#run=" appended. The first line of the file, not its name,
    // makes this a run link.
    const std::string prefix = "https://example.org/c.html#run=";
    ASSERT_EQ(linked.output.substr(0, prefix.size()), prefix) << linked.output;
    const std::string link = linked.output.substr(0, linked.output.size() - 1);
    const std::string payload = link.substr(prefix.size());
    // The file is written once only to get its path. Each loop pass removes it first, so a file
    // left by an earlier form cannot pass for a new one.
    const std::string back = write_file("back.run", "");
    // The full link, the fragment, the bare key form and the payload alone must all unpack to the
    // same run.
    for (const std::string& form : {link, "#run=" + payload, "run=" + payload, payload}) {
        std::filesystem::remove(back);
        const CheckRun unlinked = run_check("unlink '" + form + "' -o '" + back + "'");
        EXPECT_EQ(unlinked.exit_code, 0) << form << ": " << unlinked.output;
        EXPECT_EQ(read_file(back), run) << form;
    }
}

TEST_F(LinkCommandTest, ABrokenRunTravelsNeitherWay) {
    const std::string run = small_run();
    std::string broken = run;
    broken[broken.find("ABQ7A")] = 'a';  // a letter outside the alphabet
    const std::string path = write_file("broken.run", broken);
    const CheckRun linked = run_check("link '" + path + "'");
    EXPECT_EQ(linked.exit_code, 2);
    EXPECT_NE(linked.output.find("broken.run:6:1: This run holds a character that is not a frame "
                                 "letter."),
              std::string::npos)
        << linked.output;

    std::string payload;
    // The broken run is packed directly, skipping link's check, so that unlink must check the run
    // it unpacks by itself.
    ASSERT_TRUE(link_encode(broken, payload));
    const std::string out = write_file("out.run", "old");
    const CheckRun unlinked = run_check("unlink '#run=" + payload + "' -o '" + out + "'");
    EXPECT_EQ(unlinked.exit_code, 2);
    EXPECT_NE(unlinked.output.find("the run in the link:6:1: This run holds a character"),
              std::string::npos)
        << unlinked.output;
    // The refusal leaves the existing output file as it was.
    EXPECT_EQ(read_file(out), "old");
    // A run link that cannot be unpacked says so as a run link.
    const CheckRun damaged = run_check("unlink '#run=%%' -o '" + out + "'");
    EXPECT_EQ(damaged.exit_code, 2);
    EXPECT_NE(damaged.output.find("This run link is damaged"), std::string::npos) << damaged.output;
}
