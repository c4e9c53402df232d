// The run file's reader on arbitrary bytes: it takes a run or refuses it
// with a place and a sentence, never more than its limits, and every run it
// takes is written back by the writer byte for byte (one spelling per run).
#include <string>
#include <string_view>

#include "data/run_file.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    RunFile run;
    RunPlace place{};
    const RunStatus status = read_run_file(text, run, place);
    FUZZ_CHECK(run_status_message(status) != nullptr);
    if (status != RUN_OK) {
        FUZZ_CHECK(run.level.empty() && run.letters.empty());
        FUZZ_CHECK(status == RUN_TOO_LARGE ? place.line == 0
                                           : place.line >= 1 && place.column >= 1);
        return 0;
    }
    FUZZ_CHECK(run.level.size() <= RUN_MAX_LEVEL_BYTES);
    FUZZ_CHECK(run.letters.size() <= static_cast<size_t>(RUN_MAX_FRAMES));
    for (const char letter : run.letters) {
        FUZZ_CHECK(run_letter_bits(letter) >= 0);
    }
    FUZZ_CHECK(run_file_text(run.level, run.letters, run.end) == text);
    return 0;
}
