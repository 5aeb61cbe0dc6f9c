/*
 * Makes a uniquely named directory under the system's temporary path, writes files into it and
 * deletes the tree on destruction.
 */
#include "support/scratch_directory.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

ScratchDirectory::ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolvane-e2e-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
    // With an error_code, a failed removal is ignored instead of throwing from the destructor.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

void ScratchDirectory::Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(std::filesystem::path(path_) / name, std::ios::binary) << bytes;
}
