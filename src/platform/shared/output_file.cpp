// output_file.h, the same on every system: the order of the steps and what
// each failure says, over the system's own steps (output_file_system.h).
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/output_file.h"
#include "platform/shared/output_file_system.h"

std::string errno_words(int error) {
    return error != 0 ? std::strerror(error) : "an unknown error";
}

bool output_open(OutputFile& out, const std::string& path, std::string& error) {
    out = OutputFile{};
    out.target = path;
    const OutputTarget target = output_inspect(path);
    if (!target.error.empty()) {
        error = target.error;
        return false;
    }
    switch (target.kind) {
        case OUTPUT_STDOUT:
            output_prepare_stdout();
            out.file = stdout;
            out.to_stdout = true;
            return true;
        case OUTPUT_THROUGH:
            return output_open_through(target, out, error);
        case OUTPUT_REPLACE:
            out.target = target.path;
            return output_open_temporary(target, out, error);
    }
    return false;
}

bool output_write(OutputFile& out, std::string_view bytes) {
    if (out.file == nullptr || !out.failure.empty()) {
        if (out.failure.empty()) {
            out.failure = "the output is not open";
        }
        return false;
    }
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), out.file) != bytes.size()) {
        out.failure = errno_words(errno);
        return false;
    }
    return true;
}

bool output_commit(OutputFile& out, std::string& error) {
    if (out.file == nullptr) {
        error = "the output is not open";
        return false;
    }
    std::string failure = out.failure;
    errno = 0;
    if (failure.empty() && (std::fflush(out.file) != 0 || std::ferror(out.file) != 0)) {
        failure = errno_words(errno);
    }
    if (failure.empty() && !out.temporary.empty()) {
        failure = output_sync(out.file);
    }
    if (!out.to_stdout) {
        errno = 0;
        if (std::fclose(out.file) != 0 && failure.empty()) {
            failure = errno_words(errno);
        }
    }
    out.file = nullptr;
    if (failure.empty() && !out.temporary.empty()) {
        const std::string words = output_put_in_place(out);
        if (!words.empty()) {
            failure = "cannot put it in place: " + words;
        }
    }
    if (!failure.empty()) {
        error = failure;
        output_abandon(out);
        return false;
    }
    return true;
}

void output_abandon(OutputFile& out) {
    if (out.file != nullptr && !out.to_stdout) {
        static_cast<void>(std::fclose(out.file));  // what was written is not wanted
    }
    out.file = nullptr;
    if (!out.temporary.empty()) {
        output_remove_temporary(out);
    }
}

bool write_output(const std::string& path, std::string_view bytes, std::string& error) {
    OutputFile out;
    if (!output_open(out, path, error)) {
        return false;
    }
    output_write(out, bytes);
    return output_commit(out, error);
}

namespace {

bool same_file(const OutputTarget& a, const OutputTarget& b) {
    return a.volume == b.volume && a.index == b.index;
}

}  // namespace

bool output_clashes(const std::string& output, const std::string& other, bool other_is_input) {
    const OutputTarget first = output_inspect(output);
    if (!first.error.empty()) {
        return false;  // opening it fails and says why
    }
    if (other_is_input) {
        // Inputs are ordinary files; a terminal that is both standard input
        // and standard output is no clash (reading it is refused anyway).
        OutputTarget input;
        return first.exists && output_input_identity(other, input) && same_file(first, input);
    }
    const OutputTarget second = output_inspect(other);
    if (!second.error.empty()) {
        return false;
    }
    if (first.kind != OUTPUT_REPLACE && second.kind != OUTPUT_REPLACE) {
        return false;  // both written through: each gets its bytes
    }
    if (first.exists && second.exists) {
        return same_file(first, second);
    }
    return !first.exists && !second.exists && first.kind == OUTPUT_REPLACE &&
           second.kind == OUTPUT_REPLACE && output_same_new_name(first.path, second.path);
}

bool output_check(const std::string& path, std::string& error) {
    // Written through later, a FIFO or a device might block or lose the
    // bytes: only what output_open would replace, or standard output.
    const OutputTarget target = output_inspect(path);
    if (target.error.empty() && target.kind == OUTPUT_THROUGH) {
        error = "not a regular file";
        return false;
    }
    // Opening is the test: a temporary file made beside the target (and
    // removed at once) shows that the folder takes one.
    OutputFile out;
    if (!output_open(out, path, error)) {
        return false;
    }
    output_abandon(out);
    return true;
}

bool write_state_file(const std::string& path, std::string_view bytes, std::string& error) {
    OutputTarget target;
    target.kind = OUTPUT_REPLACE;
    target.path = path;
    OutputFile out;
    out.target = path;
    if (!output_open_temporary(target, out, error)) {
        return false;
    }
    output_write(out, bytes);
    return output_commit(out, error);
}
