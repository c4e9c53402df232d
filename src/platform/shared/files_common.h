// What files_posix.cpp and files_windows.cpp share: the words of their
// messages, so that the tools say the same on every system.
#pragma once

#include <cstddef>
#include <string>

#include "platform/files.h"

namespace files_detail {

inline std::string size_phrase(size_t max_bytes) {
    if (max_bytes >= (size_t{1} << 20) && max_bytes % (size_t{1} << 20) == 0) {
        return "larger than " + std::to_string(max_bytes >> 20) + " MiB";
    }
    return "larger than " + std::to_string(max_bytes) + " bytes";
}

inline FileReadStatus fail(FileReadStatus status, std::string phrase, std::string& bytes,
                           std::string& reason) {
    bytes.clear();
    reason = std::move(phrase);
    return status;
}

inline constexpr const char* MISSING_PHRASE = "no such file";
inline constexpr const char* FOLDER_PHRASE = "a folder, not a file";
inline constexpr const char* NOT_REGULAR_PHRASE = "not a regular file";

}  // namespace files_detail
