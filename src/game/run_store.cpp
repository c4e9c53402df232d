#include "game/run_store.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/output_file.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32_text.h"
#endif

namespace {

bool absolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

// Makes the folder unless it is there; false with the system's words.
bool make_private_folder(const std::filesystem::path& folder, std::string& reason) {
#ifdef _WIN32
    if (CreateDirectoryW(folder.c_str(), nullptr) == 0) {
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS) {
            reason = system_words(error);
            return false;
        }
    }
#else
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        reason = std::strerror(errno);
        return false;
    }
#endif
    return true;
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
#ifdef _WIN32
    // The environment in UTF-16, so that a user's name outside the ANSI
    // code page still names their folder.
    const wchar_t* wide = _wgetenv(L"LOCALAPPDATA");
    if (wide == nullptr) {
        return "";
    }
    const std::string local_app_data = narrow_utf16(wide, std::wcslen(wide));
    return windows_last_run_path(local_app_data.c_str());
#else
    return last_run_path(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
#endif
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
            if (!make_private_folder(*it, reason)) {
                const std::u8string name = it->u8string();
                std::string said = "cannot make the folder ";
                said.append(name.begin(), name.end());
                said += ": ";
                said += reason;
                reason = std::move(said);
                return false;
            }
        }
    }
    return write_output(path, text, reason);
}
