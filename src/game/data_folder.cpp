#include "game/data_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool enter_data_folder(const char* folder, std::string& sentence) {
    sentence.clear();
    if (chdir(folder) == 0) {
        return true;
    }
    const int error = errno;
    sentence = std::string("--data ") + folder + ": ";
    struct stat status {};
    // Judged by what is there rather than by the error alone: Windows says
    // "invalid argument" for an empty name and for a file.
    if (error == ENOENT || folder[0] == '\0') {
        sentence += "no such folder";
    } else if (stat(folder, &status) == 0 && !S_ISDIR(status.st_mode)) {
        sentence += "not a folder";
    } else {
        sentence += std::string("cannot enter it: ") + std::strerror(error);
    }
    return false;
}
