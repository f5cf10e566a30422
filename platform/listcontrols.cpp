/*
 * Fills and drives three linked lists, of mounted drives, subfolders and files, by reading the
 * mounts table and the folders on disk. Paths are first brought to one normal form, so that
 * comparing them as strings is enough to tell whether something moved. Each list rebuilds its
 * contents, calls Changed for whoever mirrors it, and only then runs its own Change or click
 * handler, which therefore sees the new state. File system errors shorten a list or refuse a path
 * instead of throwing. The text helpers supply case mapping, pattern matching and sorting.
 */
#include "platform/listcontrols.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool LessNoCase(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char x = LowerAscii(a[i]), y = LowerAscii(b[i]);
        // Compared unsigned, so the bytes of accented letters sort after ASCII whether or not char
        // is signed.
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b; // same letters in another case: a stable, repeatable order
}

void SortNoCase(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end(), LessNoCase);
}

// The mounts table writes space, tab, newline and backslash in a field as
// three octal digits after a backslash.
std::string UnescapeMountField(const std::string& field) {
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
            // A first digit of at most 3 keeps the value within one byte. For example \040 gives 0
            // * 64 + 4 * 8 + 0 = 32, a space. Anything else after a backslash is copied as it
            // stands.
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out += static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

bool IsPseudoFileSystem(const std::string& type) {
    // clang-format off
    static const std::set<std::string> kPseudo = {
        "autofs", "binfmt_misc", "bpf", "cgroup", "cgroup2", "configfs", "debugfs", "devpts",
        "devtmpfs", "efivarfs", "fuse.gvfsd-fuse", "fuse.portal", "fusectl", "hugetlbfs",
        "mqueue", "nsfs", "overlay", "proc", "pstore", "ramfs", "rpc_pipefs", "securityfs",
        "selinuxfs", "squashfs", "sysfs", "tmpfs", "tracefs"};
    // clang-format on
    return kPseudo.count(type) != 0;
}

bool UnderSystemTree(const std::string& mountPoint) {
    for (const char* tree : {"/proc", "/sys", "/dev", "/run"}) {
        const std::string t = tree;
        // Comparing with the slash included takes in /dev/shm but not a folder such as /devices.
        if (mountPoint == t || mountPoint.compare(0, t.size() + 1, t + "/") == 0) return true;
    }
    return false;
}

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// The C library's Unicode case mapping, independent of the user's locale;
// null where the C.UTF-8 locale is not installed.
locale_t Utf8Locale() {
    // Created on the first call and kept for the life of the process, so callers must not free it.
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return locale;
}

// Maps one code point to one, so a letter whose capital takes two letters stays as it is. In the
// fallback U+00E9 becomes U+00C9; U+00F7 is left out because it is the division sign.
char32_t UpperCodePoint(char32_t c) {
    if (const locale_t locale = Utf8Locale())
        return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), locale));
    // Without that locale, at least the accented Latin letters.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    return c;
}

// Decodes the multi-byte UTF-8 sequence at text[at] and gives its length; 0
// when none starts there (a stray
// or missing continuation byte, an overlong form, a surrogate, a value past
// U+10FFFF).
size_t DecodeUtf8(const std::string& text, size_t at, char32_t& out) {
    const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length;
    char32_t value;
    // C0 and C1 could only begin overlong forms, so two-byte leads start at C2; leads above F4
    // would pass U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: C3 A9 starts with 3, then 3 * 64 + 41 = 233, which
        // is U+00E9.
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    // Indexed by sequence length. E0 80 80 decodes to 0, below the 0x800 that three bytes must
    // reach, and is refused as overlong.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    out = value;
    return length;
}

void EncodeUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string UpperCase(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const char b = text[at];
        char32_t c = 0;
        // Zero stands for both ASCII and undecodable bytes, so malformed text moves on one byte at
        // a time and the loop always ends.
        const size_t length = static_cast<unsigned char>(b) < 0x80 ? 0 : DecodeUtf8(text, at, c);
        if (length == 0) { // ASCII, or a byte that is no character: kept as it is
            out += (b >= 'a' && b <= 'z') ? static_cast<char>(b - 'a' + 'A') : b;
            ++at;
            continue;
        }
        EncodeUtf8(UpperCodePoint(c), out);
        at += length;
    }
    return out;
}

// The whole name must match, ignoring the case of ASCII letters. A question mark takes one byte,
// so an accented letter in UTF-8 needs two or more. An empty pattern matches only an empty name.
bool MatchPattern(const std::string& pattern, const std::string& name) {
    size_t p = 0, n = 0;
    size_t starP = std::string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string::npos) {
            // On a mismatch the latest star takes one more byte and matching resumes after it.
            // With *.txt and a.txt.txt, the first .txt leaves name over, so the star grows until
            // it covers a.txt. Earlier stars need no second try.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left at the end match nothing, so a* accepts a.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::string NormalFolderPath(const std::string& path) {
    if (path.empty()) return {};
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path), ec);
    if (ec) p = fs::path(path);
    // Works on the text alone: /a/b/../c/ becomes /a/c, and symbolic links are not resolved. The
    // loop below keeps the slash of the root itself.
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::vector<std::string> ListMountPoints(const std::string& mountsTable) {
    // The set drops mount points listed twice and returns them sorted. The root is there even when
    // the table cannot be read.
    std::set<std::string> points = {"/"};
    std::ifstream in(mountsTable);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint, type;
        if (!(fields >> device >> mountPoint >> type)) continue;
        // Decoded only after the line is split, or an escaped space would break the path into two
        // fields.
        mountPoint = UnescapeMountField(mountPoint);
        if (mountPoint.empty() || mountPoint.front() != '/') continue;
        mountPoint = NormalFolderPath(mountPoint);
        if (IsPseudoFileSystem(type) || UnderSystemTree(mountPoint)) continue;
        if (!IsFolder(mountPoint)) continue;
        points.insert(mountPoint);
    }
    return {points.begin(), points.end()};
}

bool PathIsWithin(const std::string& path, const std::string& folder) {
    if (folder.empty() || folder.size() > path.size()) return false;
    if (path.compare(0, folder.size(), folder) != 0) return false;
    // The match must end at a path boundary: /media/usb holds /media/usb/a but not /media/usb2.
    return folder.size() == path.size() || folder.back() == '/' || path[folder.size()] == '/';
}

std::string DriveOfPath(const std::vector<std::string>& drives, const std::string& path) {
    // The longest mount that contains the path wins: with /mnt and /mnt/data, /mnt/data/x belongs
    // to /mnt/data. The root is the answer when none does.
    std::string best = "/";
    for (const std::string& d : drives)
        if (d.size() > best.size() && PathIsWithin(path, d)) best = d;
    return best;
}

// DriveList

int DriveList::ListIndex() const {
    // Gives -1 before a drive is chosen, and also when a refresh no longer finds the current one,
    // since Refresh leaves drive_ alone.
    auto it = std::find(drives_.begin(), drives_.end(), drive_);
    return it == drives_.end() ? -1 : static_cast<int>(it - drives_.begin());
}

void DriveList::Refresh(const std::string& mountsTable) {
    drives_ = ListMountPoints(mountsTable);
    Changed();
}

void DriveList::SetDrive(const std::string& path) {
    const std::string drive = DriveOfPath(drives_, NormalFolderPath(path));
    // Moving within the same drive notifies nobody, so a Change handler that sets the same drive
    // again does not loop.
    if (drive == drive_) return;
    drive_ = drive;
    Changed();
    if (Change) Change();
}

void DriveList::Reset() {
    drives_.clear();
    drive_.clear();
    Changed();
}

// FolderList

bool FolderList::SetPath(const std::string& path) {
    const std::string normal = NormalFolderPath(path);
    // A refused path leaves the current folder and its list untouched.
    if (normal.empty() || !IsFolder(normal)) return false;
    // Setting the same folder again rereads it from disk but does not run Change.
    const bool differs = normal != path_;
    path_ = normal;
    Refresh();
    if (differs && Change) Change();
    return true;
}

void FolderList::Refresh() {
    subFolders_.clear();
    if (!path_.empty()) {
        std::error_code ec;
        fs::directory_iterator it(path_, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.empty() || name.front() == '.') continue;
            // Kept apart from ec, so one entry whose type cannot be read is skipped without ending
            // the loop. Links to folders count as folders.
            std::error_code typeEc;
            if (it->is_directory(typeEc)) subFolders_.push_back(name);
        }
        SortNoCase(subFolders_);
    }
    Changed();
}

void FolderList::Reset() {
    path_.clear();
    subFolders_.clear();
    Changed();
}

// FileList

std::string FileList::FileName() const {
    if (listIndex_ < 0 || listIndex_ >= static_cast<int>(names_.size())) return {};
    return names_[static_cast<size_t>(listIndex_)];
}

// Unlike the folder list, accepts a path that does not exist; the list is then empty.
void FileList::SetPath(const std::string& path) {
    path_ = NormalFolderPath(path);
    Refresh();
}

void FileList::Refresh() {
    names_.clear();
    // The selection is a position, which could point at another file once the names are reread.
    listIndex_ = -1;
    if (!path_.empty()) {
        std::error_code ec;
        fs::directory_iterator it(path_, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const std::string name = it->path().filename().string();
            // Names starting with a dot are not skipped here, as they are among the subfolders;
            // the pattern alone decides.
            if (!MatchPattern(pattern_, name)) continue;
            std::error_code typeEc;
            if (it->is_regular_file(typeEc)) names_.push_back(name);
        }
        SortNoCase(names_);
    }
    Changed();
}

void FileList::SetListIndex(int index) {
    listIndex_ = (index >= 0 && index < static_cast<int>(names_.size())) ? index : -1;
    Changed();
}

void FileList::Reset() {
    path_.clear();
    names_.clear();
    listIndex_ = -1;
    Changed();
}

// Selects first, so the handler can read FileName. An index out of range clears the selection, yet
// the handler still runs and finds an empty name.
void FileList::ClickItem(int index) {
    SetListIndex(index);
    if (Click) Click();
}

// Runs only DblClick; a caller that wants Click as well must call ClickItem first.
void FileList::DblClickItem(int index) {
    SetListIndex(index);
    if (DblClick) DblClick();
}
