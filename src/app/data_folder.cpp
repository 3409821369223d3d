/*
 * Claims the player's folder, sweeps what interrupted saves left there and reports the outcome.
 * IsSavedFileName is the filter of the temp-file sweep, so a new kind of saved file has to be
 * accepted there before its leftovers are removed. Logging is a separate step because RunApp makes
 * the claim before it has a console.
 */
#include "app/data_folder.h"

#include <system_error>

#include "engine/io/atomic_file.h"
#include "engine/io/settings_store.h"
#include "game/wallet/caching_manager.h"
#include "game/wallet/unfinished_wallets.h"
#include "services/cloud/detail/session_file.h"

namespace App {

bool IsSavedFileName(std::string_view fileName) {
    using Assets::Scripts::CachingManager;
    // The mark of an unfinished wallet creation is saved beside its keystore.
    const std::string_view mark = Game::Wallet::kUnfinishedMarkSuffix;
    // "a.json.pending" is judged as "a.json". The size test leaves out a bare suffix, which has no
    // keystore name in front of it.
    if (fileName.size() > mark.size() && fileName.ends_with(mark))
        return CachingManager::IsKeystoreFileName(fileName.substr(0, fileName.size() - mark.size()));
    return fileName == Engine::SettingsStore::kDefaultFileName ||
           fileName == Services::Cloud::Detail::kSessionFileName ||
           CachingManager::IsKeystoreFileName(fileName);
}

DataFolderClaim ClaimDataFolder(const std::filesystem::path& folder) {
    DataFolderClaim claim{Engine::FolderLock::TryAcquire(folder, kLockFileName), {}};
    // The caller reads the reason from the lock's state.
    if (!claim.lock.Held()) return claim;
    claim.removed = Engine::RemoveStaleTempFilesIn(folder, IsSavedFileName);
    // Earlier builds wrote the session token through this one fixed name.
    const std::filesystem::path oldTemp = folder / Services::Cloud::Detail::kOldSessionTempFileName;
    std::error_code ec;
    // symlink_status does not follow links, so a link or folder of this name stays.
    if (std::filesystem::symlink_status(oldTemp, ec).type() ==
            std::filesystem::file_type::regular &&
        std::filesystem::remove(oldTemp, ec))
        claim.removed.push_back(oldTemp);
    return claim;
}

void LogClaim(Engine::Console& console, const DataFolderClaim& claim) {
    if (claim.lock.GetState() == Engine::FolderLock::State::Failed)
        console.Warning("The data folder could not be locked (" + claim.lock.Error() +
                        "): leftovers of interrupted saves stay, and a second game started on "
                        "the same folder would not be stopped.");
    for (const std::filesystem::path& p : claim.removed)
        console.Info("Removed " + p.string() + ", left by a save that was cut short.");
}

}  // namespace App
