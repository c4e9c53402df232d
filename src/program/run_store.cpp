#include "program/run_store.h"

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/folders.h"
#include "platform/output_file.h"

namespace {

bool absolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

// last-K.run beside last.run. Every path here is made from UTF-8 (u8string):
// on Windows a narrow string would go through a code page.
std::filesystem::path earlier_run_path(const std::filesystem::path& last, int32_t k) {
    const std::string name = "last-" + std::to_string(k) + ".run";
    return last.parent_path() / std::u8string(name.begin(), name.end());
}

}  // namespace

std::string last_run_path(const char* state_home, const char* home) {
    if (absolute(state_home)) {
        return std::string(state_home) + "/carblast/last.run";
    }
    if (absolute(home)) {
        return std::string(home) + "/.local/state/carblast/last.run";
    }
    return "";
}

std::string windows_last_run_path(const char* local_app_data) {
    if (local_app_data == nullptr) {
        return "";
    }
    const std::string folder = local_app_data;
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    const bool drive =
        folder.size() >= 3 &&
        ((folder[0] >= 'A' && folder[0] <= 'Z') || (folder[0] >= 'a' && folder[0] <= 'z')) &&
        folder[1] == ':' && separator(folder[2]);
    const bool share = folder.size() >= 3 && separator(folder[0]) && separator(folder[1]);
    if (!drive && !share) {
        return "";
    }
    return folder + (separator(folder.back()) ? "" : "\\") + "carblast\\last.run";
}

std::string last_run_path_here() {
    std::string first;
    std::string second;
    if (STATE_IN_LOCAL_APP_DATA) {
        return environment_value("LOCALAPPDATA", first) ? windows_last_run_path(first.c_str()) : "";
    }
    const bool state_home = environment_value("XDG_STATE_HOME", first);
    const bool home = environment_value("HOME", second);
    return last_run_path(state_home ? first.c_str() : nullptr, home ? second.c_str() : nullptr);
}

bool store_run(const std::string& path, std::string_view text, bool make_folders,
               std::string& reason) {
    if (make_folders) {
        // Every folder made is its owner's only, as the XDG rules ask of
        // the folders they name (on Windows the folder's owner keeps it
        // private, as the user's own folders are). The path is UTF-8 on
        // every system.
        std::vector<std::filesystem::path> missing;
        std::error_code error;
        const std::u8string utf8(path.begin(), path.end());
        for (std::filesystem::path folder = std::filesystem::path(utf8).parent_path();
             !folder.empty() && folder != folder.root_path() &&
             !std::filesystem::exists(folder, error);
             folder = folder.parent_path()) {
            missing.push_back(folder);
        }
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
            const std::u8string name = it->u8string();
            if (!make_private_folder(std::string(name.begin(), name.end()), reason)) {
                std::string said = "cannot make the folder ";
                said.append(name.begin(), name.end());
                said += ": ";
                said += reason;
                reason = std::move(said);
                return false;
            }
        }
    }
    if (!make_folders) {
        // A run the player named is an output like the tools', written
        // through a link to where it leads.
        return write_output(path, text, reason);
    }
    // The runs before the last move one place down the history, the oldest
    // going; renaming moves the names themselves, never through a link.
    const std::u8string utf8(path.begin(), path.end());
    const std::filesystem::path last(utf8);
    for (int32_t k = LAST_RUNS_KEPT - 1; k >= 1; --k) {
        std::error_code ignored;  // a run missing from the history moves nothing
        std::filesystem::rename(k == 1 ? last : earlier_run_path(last, k - 1),
                                earlier_run_path(last, k), ignored);
    }
    // The game's own state file is replaced as a file: a link planted in
    // its place is not followed.
    return write_state_file(path, text, reason);
}

const char* no_state_folder_reason() {
    return STATE_IN_LOCAL_APP_DATA ? "LOCALAPPDATA names no folder"
                                   : "neither XDG_STATE_HOME nor HOME names a folder";
}
