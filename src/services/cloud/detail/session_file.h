// The client's stored session token: one private file (mode 0600) in the persistent folder,
// replaced through Engine::SaveFileAtomically like every file the game saves.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace Services::Cloud::Detail {

inline constexpr std::size_t kSessionTokenBytes = 32;
using SessionToken = std::array<std::uint8_t, kSessionTokenBytes>;

inline constexpr const char* kSessionFileName = "cloud_session_token";
// The fixed temporary name earlier builds wrote the token through; a kill could leave one.
inline constexpr const char* kOldSessionTempFileName = "cloud_session_token.tmp";

class SessionFile {
public:
    explicit SessionFile(std::string folder);

    bool Exists() const;
    // Nothing when the file is missing or does not hold a token (malformed files count as none).
    std::optional<SessionToken> Read() const;
    // Throws std::runtime_error when the file cannot be written durably.
    void Write(const SessionToken& token) const;
    // Removes the file (and syncs the folder); a missing file is fine.
    void Remove() const;

    const std::string& Path() const { return path_; }

private:
    std::string folder_;
    std::string path_;
};

}  // namespace Services::Cloud::Detail
