/*
 * Turns one pass over CachingManager's persistent folder into a list of keystore entries, and
 * builds both the name list and the loaded wallets from it. StoredEntries does the walking and
 * notes for each entry why it is not a regular file; WalletFiles keeps the entries without such a
 * note, and StoredWallets tries to load them and warns about the others. Nothing is kept between
 * calls, so each call reads the folder again.
 */
#include "game/wallet/stored_wallets.h"

#include <filesystem>
#include <system_error>

#include "engine/core/engine.h"
#include "game/wallet/caching_manager.h"

namespace Game::Wallet {

namespace {

// What an entry is when it is not a regular file (links followed).
std::string NotAFileReason(const std::filesystem::directory_entry& entry) {
    std::error_code ec;
    const bool link = entry.is_symlink(ec);
    // status follows links while is_symlink looks at the entry itself, so the pair can tell a
    // dangling link from a link to a folder. Errors go to ec, and a failed status is not a regular
    // file, so it still ends in a reason.
    const std::filesystem::file_status target = std::filesystem::status(entry.path(), ec);
    if (std::filesystem::is_regular_file(target)) return {};
    if (link && !std::filesystem::exists(target)) return "a link to nothing";
    if (std::filesystem::is_directory(target)) return link ? "a link to a folder" : "a folder";
    return link ? "a link to something that is not a regular file" : "not a regular file";
}

}  // namespace

std::vector<StoredEntry> StoredEntries() {
    std::vector<StoredEntry> entries;
    Assets::Scripts::CachingManager* caching = Assets::Scripts::CachingManager::GetInstance();
    if (!caching) return entries;
    std::error_code ec;
    // An error while opening or advancing ends the loop instead of throwing, so the caller gets
    // the entries gathered up to then.
    for (std::filesystem::directory_iterator it(caching->PersistentPath(), ec), end;
         !ec && it != end; it.increment(ec)) {
        const std::filesystem::directory_entry& entry = *it;
        const std::string fileName = entry.path().filename().string();
        // Only the last extension counts: "Abcd1.json.pending" has the extension ".pending" and is
        // skipped, so marks and set-aside keystores stay out of the list.
        if (entry.path().extension() != ".json") continue;
        if (!Assets::Scripts::CachingManager::IsKeystoreFileName(fileName)) continue;
        entries.push_back({entry.path().stem().string(), entry.path(), NotAFileReason(entry)});
    }
    return entries;
}

std::vector<std::string> WalletFiles() {
    std::vector<std::string> names;
    for (const StoredEntry& e : StoredEntries())
        if (e.notAFile.empty()) names.push_back(e.name);
    return names;
}

std::vector<Services::Keystore::Wallet> StoredWallets() {
    std::vector<Services::Keystore::Wallet> wallets;
    for (const StoredEntry& e : StoredEntries()) {
        // An entry already known not to be a regular file skips Load and goes straight to the
        // warning with that reason.
        std::string problem = e.notAFile;
        if (problem.empty()) {
            Services::Keystore::LoadResult loaded = Services::Keystore::WalletLibrary::Load(e.name);
            if (loaded.wallet) {
                wallets.push_back(std::move(*loaded.wallet));
                continue;
            }
            problem = loaded.problem;
        }
        Engine::Engine::Current().console().Warning("Failed to load wallet " + e.name + " from " +
                                                    e.path.string() + ": " + problem);
    }
    return wallets;
}

}  // namespace Game::Wallet
