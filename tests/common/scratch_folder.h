// A fresh folder under the system's temporary folder for one test, removed
// with everything in it when the object goes.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

// Removes a tree whatever modes its tests gave its folders: each folder
// gets its owner's bits back before its entries go, as a plain rm -rf of a
// user who is not root would need.
inline void RemoveScratchTree(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(path, ec))) {
        fs::remove(path, ec);
        return;
    }
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    for (const fs::directory_entry& entry : fs::directory_iterator(path, ec))
        RemoveScratchTree(entry.path());
    fs::remove(path, ec);
}

class ScratchFolder {
  public:
    explicit ScratchFolder(const std::string& tag) {
        std::string name =
            (std::filesystem::temp_directory_path() / ("quillaro-" + tag + "-XXXXXX")).string();
        if (!mkdtemp(name.data())) throw std::runtime_error("cannot make a scratch folder");
        path_ = name;
    }
    ~ScratchFolder() { RemoveScratchTree(path_); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};
