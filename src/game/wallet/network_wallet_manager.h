// NetworkWalletManager: the process-wide chain session (a Singleton kept across loads).
//  - Chain side: the chain node URL (the installation setting chainNodeUrl), a WebSocket
//    JSON-RPC client made once by InitializeClient (certificate checks on), a poll every 2 s
//    of game time that raises ConnectionStateChanged when the client's connected flag
//    changes, and the chain's development account (its mini secret is the installation
//    setting devAccountMiniSecret; the default is the well-known public development value,
//    which protects nothing). The client's trace events reach the structured logger once it is
//    connected. Nothing in the game connects it; these are offered to scene bindings.
//  - Wallet side: the current wallet, loaded by name (or picked, remembering the last choice
//    under "NetworkManager.WalletRef"), made current by ChangeWallet, which also sends its
//    address to the backend.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "game/frame/singleton.h"
#include "services/chain/account.h"
#include "services/chain/rpc_client.h"
#include "services/wallet/wallet.h"

namespace Assets::Scripts {

class ApiService;

class NetworkWalletManager : public Singleton<NetworkWalletManager> {
public:
    static constexpr const char* kWalletRefKey = "NetworkManager.WalletRef";
    static constexpr float kPollSeconds = 2;

    NetworkWalletManager();

    // ConnectionStateChangedHandler(bool IsConnected).
    Engine::Signal<bool> ConnectionStateChanged;

    // The chain node's URL: the installation setting, taken at construction; scene data may
    // replace it.
    std::string _nodeUrl;

    // ---- chain side
    // Makes the client once from _nodeUrl (throws Services::Chain::UriError for a URL that is
    // not a ws/wss URI; nothing is stored then, and a later call tries again).
    void InitializeClient();
    Services::Chain::RpcClient* Client() const { return _client.get(); }
    // A new mini secret from the setting on every read; throws std::invalid_argument when the
    // setting is not "0x" and 64 hex digits.
    [[nodiscard]] Services::Chain::MiniSecret MiniSecretAlice() const;
    // A new sr25519 account from that mini secret on every read.
    [[nodiscard]] Services::Chain::Account Alice() const;

    // ---- wallet side
    const std::optional<Services::Keystore::Wallet>& Wallet() const { return _wallet; }
    static std::vector<Services::Keystore::Wallet> StoredWallets();
    // Loads the named wallet (or, with none, the remembered or first valid one) and makes it
    // current.
    bool LoadWallet(const std::optional<std::string>& walletName);
    bool ChangeWallet(const Services::Keystore::Wallet* wallet);
    // Sends the address to the backend through a new ApiService on this object.
    void SendDataToServer(const std::string& walletAddress);
    ApiService* LatestApiService() const { return apiService.get(); }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void UpdateNetworkState();

    std::unique_ptr<Services::Chain::RpcClient> _client;
    std::optional<Services::Keystore::Wallet> _wallet;
    Engine::Ref<ApiService> apiService;
    std::optional<bool> _lastConnectionState;
};

}  // namespace Assets::Scripts
