/*
 * Turns each result of enter_folder into one sentence about --data for the player.
 */
#include "program/data_folder.h"

#include "platform/folders.h"

bool enter_data_folder(const char* folder, std::string& sentence) {
    sentence.clear();
    std::string words;
    switch (enter_folder(folder, words)) {
        case FOLDER_OK:
            return true;
        case FOLDER_MISSING:
            sentence = std::string("--data ") + folder + ": no such folder";
            return false;
        case FOLDER_NOT_FOLDER:
            sentence = std::string("--data ") + folder + ": not a folder";
            return false;
        case FOLDER_FAILED:
            // A failure other than missing or not a folder leaves the switch and adds the system's
            // own words: "--data D: cannot enter it: ...".
            break;
    }
    sentence = std::string("--data ") + folder + ": cannot enter it: " + words;
    return false;
}
