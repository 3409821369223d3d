/*
 * Turns the reasons for refusing a wallet name or password into sentences for the player.
 * NameRefusal walks the stored entries, and the first one that conflicts decides the text.
 * CreateRefusal asks it first, then checks the password rule, then falls back to a general answer.
 */
#include "game/wallet/refusal_notices.h"

#include "game/wallet/stored_wallets.h"
#include "game/wallet/unfinished_wallets.h"
#include "services/cloud/usernames.h"
#include "services/wallet/wallet.h"

namespace Game::Wallet {

using Services::Keystore::StoredKeystore;
using Services::Keystore::WalletLibrary;

std::string OtherWalletStoredNotice(std::string_view name) {
    return "Another wallet is already stored under the name \"" + std::string(name) +
           "\". Choose another name to keep it.";
}

std::string SameNameOtherCaseNotice(std::string_view name, std::string_view stored) {
    return "A wallet named \"" + std::string(stored) + "\" is already stored, and \"" +
           std::string(name) +
           "\" differs from it only in letter case, which the cloud account counts as the "
           "same name. Choose another name.";
}

std::string NotAWalletFileNotice(std::string_view name, std::string_view what) {
    return "The name \"" + std::string(name) + "\" is taken in the wallet folder by " +
           std::string(what) + " that is not a wallet file. Choose another name.";
}

std::string StorageFailureNotice(std::string_view reason) {
    return "The wallet could not be stored: " + std::string(reason);
}

std::string NameRefusal(std::string_view name, const std::optional<Services::Chain::PublicKey>& key,
                        UnfinishedWallets unfinished) {
    if (!WalletLibrary::IsValidWalletName(name)) return kKeystoreNameRuleNotice;
    // Without a key there is nothing to compare stored wallets with, so only the name rule counts.
    if (!key) return {};
    for (const StoredEntry& entry : StoredEntries()) {
        if (!Services::Cloud::SameUsername(entry.name, name)) continue;
        if (!entry.notAFile.empty()) {
            // Only the exact name clashes here: a folder Good1.json stops Good1 but not GOOD1.
            if (entry.name == name) return NotAWalletFileNotice(name, entry.notAFile);
            continue;  // not a wallet: it holds no account name
        }
        // Skips this entry alone, ahead of the case and key checks: with Good1 unfinished, a
        // finished GOOD1 still stops the name Good1.
        if (unfinished == UnfinishedWallets::TakeOver && IsUnfinished(entry.name)) continue;
        if (entry.name != name) return SameNameOtherCaseNotice(name, entry.name);
        const StoredKeystore stored =
            WalletLibrary::StoredUnder(name, Services::Chain::KeyType::Sr25519, *key);
        // An unreadable keystore counts as another wallet's, since its key cannot be matched.
        if (stored == StoredKeystore::OtherKey || stored == StoredKeystore::Unreadable)
            return OtherWalletStoredNotice(name);
    }
    return {};
}

std::string CreateRefusal(std::string_view name, std::string_view password,
                          const std::optional<Services::Chain::PublicKey>& key,
                          UnfinishedWallets unfinished) {
    std::string why = NameRefusal(name, key, unfinished);
    if (!why.empty()) return why;
    if (!WalletLibrary::IsValidPassword(password)) return kKeystorePasswordRuleNotice;
    // Reached whenever name and password both pass, so call this only after a create was refused;
    // otherwise it names a conflict that may not exist.
    return OtherWalletStoredNotice(name);
}

}  // namespace Game::Wallet
