// Drive, folder and file lists and the drop-down box, as plain models.
//
// This platform has no drive letters: a "drive" is a mounted file system,
// named by its mount point, and its root is that mount point. Paths are held
// as the file system gives them (bytes, usually UTF-8), absolute, with no
// trailing separator except for the root "/".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/controls.h"

inline constexpr const char* kMountsTable = "/proc/self/mounts";

// The mount points of real file systems in a table of the /proc/self/mounts
// format, and the root: pseudo file systems (proc, sysfs, tmpfs, cgroup, ...),
// mounts below /proc, /sys, /dev and /run, and mount points that are not
// folders (single files bound into a container) are left out. Sorted, no
// duplicates. An unreadable table gives just the root.
std::vector<std::string> ListMountPoints(const std::string& mountsTable = kMountsTable);

// True when path is folder or lies inside it (whole path components only).
bool PathIsWithin(const std::string& path, const std::string& folder);

// The entry of drives that is the longest prefix of path ending at a
// separator or at the end of path; "/" when none is.
std::string DriveOfPath(const std::vector<std::string>& drives, const std::string& path);

// Matches name against a pattern of literal characters, '*' and '?', without
// regard to letter case (ASCII letters; other bytes must be equal).
bool MatchPattern(const std::string& pattern, const std::string& name);

// Letters to upper case, read as UTF-8 ("ruim_ação" gives "RUIM_AÇÃO").
// Bytes that form no UTF-8 character are kept as they are (ASCII letters
// among them still fold), so any name survives as bytes.
std::string UpperCase(const std::string& text);

// The absolute, lexically normal form of path without a trailing separator
// ("/" stays "/"); "" for an empty path.
std::string NormalFolderPath(const std::string& path);

// Joins a folder and a name with exactly one separator.
std::string JoinPath(const std::string& folder, const std::string& name);

class DriveList : public Control {
  public:
    const std::vector<std::string>& Drives() const { return drives_; }
    // The selected drive's mount point; "" before the first selection.
    const std::string& Drive() const { return drive_; }
    int ListIndex() const;

    // Re-reads the mounted file systems. The selection is kept.
    void Refresh(const std::string& mountsTable = kMountsTable);
    // Selects the drive that holds path (a mount point selects itself) and
    // fires Change when the selection differs from before.
    void SetDrive(const std::string& path);
    // Back to the state of a freshly created list: no drives, no selection.
    void Reset();

    std::function<void()> Change;

  private:
    std::vector<std::string> drives_;
    std::string drive_;
};

class FolderList : public Control {
  public:
    const std::string& Path() const { return path_; }
    // Names of the folders directly inside Path(), sorted without regard to
    // case; hidden ones (leading '.') are not offered.
    const std::vector<std::string>& SubFolders() const { return subFolders_; }

    // Moves to path when it names an existing folder, re-reads its
    // sub-folders and fires Change when the path differs from before.
    // Returns false, changing nothing, for an empty path or one that is not
    // a readable folder.
    bool SetPath(const std::string& path);
    void Refresh();
    void Reset();

    std::function<void()> Change;

  private:
    std::string path_;
    std::vector<std::string> subFolders_;
};

class FileList : public Control {
  public:
    explicit FileList(std::string pattern) : pattern_(std::move(pattern)) {}

    const std::string& Path() const { return path_; }
    const std::string& Pattern() const { return pattern_; }
    // Names of the files (not folders) in Path() that match Pattern(),
    // sorted without regard to case.
    const std::vector<std::string>& Names() const { return names_; }
    int ListIndex() const { return listIndex_; }
    // The selected name, or "" when nothing is selected.
    std::string FileName() const;

    // Lists path (a path that is not a readable folder lists nothing) and
    // clears the selection.
    void SetPath(const std::string& path);
    void Refresh();
    // Selects entry index; anything outside the list clears the selection.
    void SetListIndex(int index);
    void Reset();

    // What the user does: select an entry, then run the event.
    void ClickItem(int index);
    void DblClickItem(int index);

    std::function<void()> Click;
    std::function<void()> DblClick;

  private:
    std::string pattern_;
    std::string path_;
    std::vector<std::string> names_;
    int listIndex_ = -1;
};

// A drop-down box showing one fixed text.
class ComboBox : public Control {
  public:
    explicit ComboBox(std::string text = {}, bool enabled = true)
        : text_(std::move(text)), enabled_(enabled) {}
    const std::string& Text() const { return text_; }
    bool Enabled() const { return enabled_; }
    void SetText(std::string t) {
        text_ = std::move(t);
        Changed();
    }
    void SetEnabled(bool v) {
        enabled_ = v;
        Changed();
    }

  private:
    std::string text_;
    bool enabled_;
};
