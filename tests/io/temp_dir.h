// A fresh temporary folder per test, removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/io/atomic_file.h"

namespace KvTest {

// Each object owns one folder for its whole lifetime. Paths taken from it stop being valid once it
// is destroyed.
class TempDir {
public:
    TempDir() {
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and the
        // final name is read back from the same string.
        std::string templ = (std::filesystem::temp_directory_path() / "kv-io-XXXXXX").string();
        if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = templ;
    }
    ~TempDir() {
        std::error_code ec;
        // Owner rights are added back first, because a test may have taken them from the folder
        // and removal would then fail. The error_code overloads keep the destructor from throwing.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A failed read comes back as text, so a comparison in a test fails with the reason visible.
inline std::string Slurp(const std::filesystem::path& p) {
    Engine::ReadResult r = Engine::ReadFile(p);
    return r.Ok() ? r.bytes : std::string("<unreadable: ") + r.error + ">";
}

inline unsigned Mode(const std::filesystem::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return 0;
    // The mask drops the file type: 0100644 becomes 0644.
    return st.st_mode & 07777;
}

// Names in `dir`, sorted.
inline std::vector<std::string> Entries(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace KvTest
