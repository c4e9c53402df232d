#include "game/run_store.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/output_file.h"

namespace {

bool absolute(const char* path) {
    return path != nullptr && path[0] == '/';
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

bool store_run(const std::string& path, std::string_view text, bool make_folders,
               std::string& reason) {
    if (make_folders) {
        // Every folder made is its owner's only, as the XDG rules ask of
        // the folders they name.
        std::vector<std::filesystem::path> missing;
        std::error_code error;
        for (std::filesystem::path folder = std::filesystem::path(path).parent_path();
             !folder.empty() && folder != folder.root_path() &&
             !std::filesystem::exists(folder, error);
             folder = folder.parent_path()) {
            missing.push_back(folder);
        }
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
            if (mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
                reason = "cannot make the folder " + it->string() + ": " + std::strerror(errno);
                return false;
            }
        }
    }
    return write_output(path, text, reason);
}
