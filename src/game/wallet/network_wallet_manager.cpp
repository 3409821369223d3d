/*
 * Holds the game's one chain client and its current wallet. Start sets up a repeating poll that
 * compares the client's connected flag with the last one reported, and the poll does nothing until
 * InitializeClient has made the client. LoadWallet turns a name, or the remembered choice, into a
 * wallet and hands it to ChangeWallet, which keeps a copy, passes the address to WalletManager,
 * remembers the file name and posts the address to the backend.
 */
#include "game/wallet/network_wallet_manager.h"

#include <stdexcept>

#include "engine/core/engine.h"
#include "game/frame/wallet_manager.h"
#include "game/logging/chain_trace.h"
#include "game/logging/log.h"
#include "game/platform/config.h"
#include "game/platform/storage.h"
#include "game/wallet/backend_calls.h"
#include "game/wallet/stored_wallets.h"
#include "services/chain/keys.h"
#include "services/chain/uri.h"

namespace Assets::Scripts {

namespace {
// Start registers the poll under this name and OnDestroy cancels it by the same name, so both must
// use this constant.
constexpr const char* kPollName = "UpdateNetworkState";
}  // namespace

// The default is taken at construction: scene data sets its own value before the creation
// hook runs.
NetworkWalletManager::NetworkWalletManager()
    : _nodeUrl(Game::Platform::InstallationSettings().chainNodeUrl) {}

void NetworkWalletManager::Awake() {
    Singleton<NetworkWalletManager>::Awake();
}

void NetworkWalletManager::Start() {
    InvokeRepeating(
        kPollName, [this] { UpdateNetworkState(); }, 0, kPollSeconds);
}

void NetworkWalletManager::OnDestroy() {
    CancelInvoke(kPollName);
}

void NetworkWalletManager::Update() {
    // Hands queued trace events to the sink; the session sends no requests of its own.
    if (_client) (void)_client->Poll();
}

// The last state starts empty, so the first poll that finds a client reports even a false flag.
// For flags false, false, true on successive polls, listeners hear false, nothing, then true. A
// drop and reconnect between two polls goes unnoticed.
void NetworkWalletManager::UpdateNetworkState() {
    if (!_client) return;
    const bool connected = _client->IsConnected();
    if (_lastConnectionState && *_lastConnectionState == connected) return;
    if (ConnectionStateChanged.Count() > 0) ConnectionStateChanged.Raise(connected);
    _lastConnectionState = connected;
}

void NetworkWalletManager::InitializeClient() {
    if (_client) return;
    _client = std::make_unique<Services::Chain::RpcClient>(
        Services::Chain::Uri::Parse(_nodeUrl), Services::Chain::ChargeTransactionPayment::Default(),
        /*bypassCertificateValidation=*/false);
    Logging::FeedTraceToLogger(*_client);
}

Services::Chain::MiniSecret NetworkWalletManager::MiniSecretAlice() const {
    const std::string& text = Game::Platform::InstallationSettings().devAccountMiniSecret;
    // Two characters of prefix and 64 digits make 66, which is 32 bytes of secret. Only length and
    // prefix are judged here; a character that is not a hex digit is caught by HexToBytes below.
    if (text.size() != 66 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        throw std::invalid_argument(
            "The development account's mini secret must be 0x and 64 hex digits");
    Services::Chain::MiniSecret mini;
    if (!Services::Chain::HexToBytes(text, mini.span()))
        throw std::invalid_argument(
            "The development account's mini secret must be 0x and 64 hex digits");
    return mini;
}

Services::Chain::Account NetworkWalletManager::Alice() const {
    // The mode is part of the account's identity: another one expands the same mini secret to a
    // different key pair, and so to a different address.
    const Services::Chain::KeyPair pair = Services::Chain::Sr25519::ExpandMiniSecret(
        MiniSecretAlice(), Services::Chain::ExpansionMode::Ed25519);
    return Services::Chain::Account::Build(Services::Chain::KeyType::Sr25519, pair.secretKey.span(),
                                           pair.publicKey);
}

std::vector<Services::Keystore::Wallet> NetworkWalletManager::StoredWallets() {
    return Game::Wallet::StoredWallets();
}

// False does not always mean that no wallet is loaded: without a name, a stored wallet that is
// already current is kept and the answer is still false.
bool NetworkWalletManager::LoadWallet(const std::optional<std::string>& walletName) {
    if (!walletName && _wallet && _wallet->IsStored()) {
        Game::Log().Info("No wallet name, but we have an active walet loaded.");
        return false;
    }
    std::vector<std::string> candidates;
    for (const std::string& name : Game::Wallet::WalletFiles())
        if (Services::Keystore::WalletLibrary::IsValidWalletName(name)) candidates.push_back(name);
    if (candidates.empty()) return false;

    std::string chosen;
    if (!walletName) {
        // The first candidate is the fallback; the remembered name wins only while it is still a
        // candidate. With Alpha1 and Bravo2 stored, a remembered Bravo2 is chosen, but a
        // remembered Gone99 gives Alpha1.
        chosen = candidates.front();
        if (Game::Platform::HasStorage() && Game::Platform::Settings().HasKey(kWalletRefKey)) {
            const std::string remembered = Game::Platform::Settings().GetString(kWalletRefKey);
            for (const std::string& c : candidates)
                if (c == remembered) chosen = remembered;
        }
    } else {
        bool found = false;
        for (const std::string& c : candidates)
            if (c == *walletName) found = true;
        if (!found) return false;
        chosen = *walletName;
    }

    std::optional<Services::Keystore::Wallet> wallet =
        Services::Keystore::WalletLibrary::LoadByName(chosen);
    if (!wallet) {
        Game::Log().Info("Couldn't load wallet " + chosen);
        return false;
    }
    return ChangeWallet(&*wallet);
}

bool NetworkWalletManager::ChangeWallet(const Services::Keystore::Wallet* wallet) {
    if (!wallet) return false;
    const std::string address = wallet->GetAccount().GetAddress();
    Game::Log().Info("Loading " + wallet->GetFileName() + " wallet with account " + address);
    // A copy, so the caller's wallet need only live through this call, as LoadWallet's local one
    // does.
    _wallet = *wallet;
    if (WalletManager* manager = WalletManager::Instance()) {
        manager->SetWallet(address);
        Game::Log().Info("Wallet address " + address + " set in WalletManager");
    } else {
        Game::Log().Warning("WalletManager instance is null. Cannot set wallet address.");
    }
    if (Game::Platform::HasStorage()) {
        Engine::SettingsStore& settings = Game::Platform::Settings();
        if (settings.GetString(kWalletRefKey) != _wallet->GetFileName()) {
            settings.SetString(kWalletRefKey, _wallet->GetFileName());
            (void)settings.Save();  // a failed save is reported on the console by the store
        }
    }
    // The backend's answer is not awaited: true means that the wallet is current here, not that
    // the address arrived.
    SendDataToServer(address);
    return true;
}

void NetworkWalletManager::SendDataToServer(const std::string& walletAddress) {
    Game::Log().Info("send wallet" + walletAddress);
    apiService = &gameObject().AddComponent<ApiService>();
    WalletRequestBody body;
    body.wallet_address = walletAddress;
    body.category = "Vantor";
    body.game_name = "StarVane";
    StartRoutine(apiService->AddWalletAddress(body));
}

}  // namespace Assets::Scripts
