/*
 * Creates a uniquely named temporary directory and deletes it with its contents at the end of the
 * object's life.
 */
#include "ScratchDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

ScratchDirectory::ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tempmon-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern then holds the real path.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a scratch directory");
    }
    path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
    // The error_code overload reports failure without throwing, which in a destructor would end
    // the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}
