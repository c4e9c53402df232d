#include "game/run_store.h"

#include <filesystem>
#include <system_error>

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
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        std::error_code error;
        if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
            std::filesystem::create_directories(folder, error);
            if (error) {
                reason = "cannot make the folder " + folder.string() + ": " + error.message();
                return false;
            }
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, error);
        }
    }
    return write_output(path, text, reason);
}
