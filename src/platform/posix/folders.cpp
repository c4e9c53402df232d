/*
 * Wraps the POSIX calls for folders: changing the working folder and sorting out why that failed,
 * making an owner-only folder, reading an environment variable, and making a relative path
 * absolute against the working folder.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/folders.h"

FolderStatus enter_folder(const char* folder, std::string& words) {
    words.clear();
    if (chdir(folder) == 0) {
        return FOLDER_OK;
    }
    const int error = errno;
    struct stat status {};
    // Judged by what is there rather than by the error alone.
    if (error == ENOENT || folder[0] == '\0') {
        return FOLDER_MISSING;
    }
    // Reached only for errors other than ENOENT: a name that exists but is not a folder gets its
    // own status, and an error message is given only for FOLDER_FAILED.
    if (stat(folder, &status) == 0 && !S_ISDIR(status.st_mode)) {
        return FOLDER_NOT_FOLDER;
    }
    words = std::strerror(error);
    return FOLDER_FAILED;
}

bool make_private_folder(const std::string& folder, std::string& words) {
    // EEXIST counts as success, so an existing name is kept with its mode unchanged.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        words = std::strerror(errno);
        return false;
    }
    return true;
}

bool environment_value(const char* name, std::string& value) {
    const char* found = std::getenv(name);
    if (found == nullptr) {
        return false;
    }
    value = found;
    return true;
}

std::string absolute_path(const std::string& path) {
    if (path.empty() || path[0] == '/') {
        return path;
    }
    char* here = getcwd(nullptr, 0);  // any length, the C library's buffer
    if (here == nullptr) {
        return path;
    }
    std::string absolute = here;
    std::free(here);
    // The check avoids a doubled slash: a working folder of "/" with path "a" gives "/a".
    if (absolute.empty() || absolute.back() != '/') {
        absolute += '/';
    }
    return absolute + path;
}
