// CachingManager: the one storage component of the wallets. When created it records the
// persistent folder and installs the keystore library's five storage hooks:
//  - packaged data read / exists: the packaged text resource named after the file (without
//    its extension), looked up on the main thread through VeyraMainThreadDispatcher::Dispatch,
//    so a caller on another thread waits for the main thread's answer;
//  - persistent file exists / read / write: the file of that name in the persistent folder.
//    The write goes through Engine::SaveFileAtomically, so a failed or interrupted write
//    leaves the earlier keystore intact and reports the failure to the library (which makes
//    the create fail).
// Every hook refuses a file name that could leave the folder (see IsKeystoreFileName). The
// hooks capture the folder, not the component, and keep working after it is gone.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "game/frame/singleton.h"
#include "services/wallet/storage_hooks.h"

namespace Assets::Scripts {

class CachingManager : public Singleton<CachingManager> {
public:
    // The folder of the keystore files.
    const std::string& PersistentPath() const { return _persistentPath; }

    // A plain file name "<name>.json": not empty, no folder separators, no NUL, not starting
    // with a dot (the atomic save's temporary files do), something before the extension,
    // and not the stored settings' or the installation settings' file ("settings.json",
    // "config.json"), which share the folder.
    [[nodiscard]] static bool IsKeystoreFileName(std::string_view fileName);

    // The five hooks on `persistentFolder`, as Awake installs them.
    [[nodiscard]] static Services::Keystore::StorageHooks MakeHooks(
        std::filesystem::path persistentFolder);

    void Awake() override;

private:
    std::string _persistentPath;
};

}  // namespace Assets::Scripts
