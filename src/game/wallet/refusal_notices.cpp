#include "game/wallet/refusal_notices.h"

#include "services/wallet/wallet.h"

namespace Game::Wallet {

using Services::Keystore::StoredKeystore;
using Services::Keystore::WalletLibrary;

std::string OtherWalletStoredNotice(std::string_view name) {
    return "Another wallet is already stored under the name \"" + std::string(name) +
           "\". Choose another name to keep it.";
}

std::string NameRefusal(std::string_view name,
                        const std::optional<Services::Chain::PublicKey>& key) {
    if (!WalletLibrary::IsValidWalletName(name)) return kKeystoreNameRuleNotice;
    if (!key) return {};
    const StoredKeystore stored =
        WalletLibrary::StoredUnder(name, Services::Chain::KeyType::Sr25519, *key);
    if (stored == StoredKeystore::OtherKey || stored == StoredKeystore::Unreadable)
        return OtherWalletStoredNotice(name);
    return {};
}

std::string CreateRefusal(std::string_view name, std::string_view password,
                          const std::optional<Services::Chain::PublicKey>& key) {
    std::string why = NameRefusal(name, key);
    if (!why.empty()) return why;
    if (!WalletLibrary::IsValidPassword(password)) return kKeystorePasswordRuleNotice;
    return OtherWalletStoredNotice(name);
}

}  // namespace Game::Wallet
