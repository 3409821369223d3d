// The steps the create-wallet and import-wallet screens take alike: judging the wallet name,
// the backend's e-mail check, taking the password, mailing and checking the verification
// code, and making a stored wallet the identity. Each screen keeps its own texts, log lines and
// order around these; what they read of the screen is passed in, so a step touches nothing
// else.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/routine/routine.h"
#include "engine/ui/controls.h"
#include "game/backend/records.h"
#include "game/wallet/backend_calls.h"
#include "game/wallet/refusal_notices.h"
#include "services/chain/account.h"
#include "services/chain/bytes.h"

namespace Game::Wallet {

// ---- name step

struct NameVerdict {
    bool screenValid = false;  // the screen's own rule holds
    std::string refusal;       // why the keystore, or a wallet stored under it, stops the name
    [[nodiscard]] bool Accepted() const { return screenValid && refusal.empty(); }
};

// Judges a trimmed name by the screen's rule, then (only when that holds) by the keystore's
// rule and the wallet stored under it against `key`, and shows the refusal on `refusalText`
// (cleared while there is none). A name the keystore would refuse, or one that holds another
// wallet, stops here rather than at the password step, where a stored wallet would otherwise
// be at stake.
// `unfinished`: whether a wallet whose creation never made its cloud account gives way
// (refusal_notices.h).
NameVerdict JudgeNameStep(std::string_view name,
                          const std::optional<Services::Chain::PublicKey>& key,
                          const Engine::Ref<Engine::Text>& refusalText,
                          UnfinishedWallets unfinished = UnfinishedWallets::Refuse);

// ---- e-mail step

// Shows `message` on `label` in green or red and makes it visible.
void ShowNotice(const Engine::Ref<Engine::Text>& label, const std::string& message, bool isSuccess);

// Has the backend check the trimmed text of `emailField`, on `screen`; `answered` gets the
// verdict and the backend's message. Nothing is asked for an empty address or without a
// checker.
Engine::Routine CheckEmailWithBackend(Engine::Component& screen,
                                      Engine::Ref<Assets::Scripts::ValidateEmail> validateEmail,
                                      std::string email,
                                      std::function<void(bool, std::string)> answered);

// ---- password step

// Reads the password and its confirmation; when `rule` holds for the password and both
// match, keeps it in `accepted`, else leaves `accepted` empty (its old text wiped either way).
// Colours `notice` by the outcome and sets its text. Every other copy is wiped. True when
// accepted.
bool TakePassword(const Engine::Ref<Engine::InputField>& passwordField,
                  const Engine::Ref<Engine::InputField>& confirmField,
                  bool (*rule)(std::string_view), const Engine::Ref<Engine::Text>& notice,
                  const char* noticeText, std::string& accepted);

// Shows on the password panel's `notice`, in red, why the library refused to store the
// temporary wallet.
void ShowCreateRefusal(const Engine::Ref<Engine::Text>& notice, std::string_view name,
                       std::string_view password,
                       const std::optional<Services::Chain::PublicKey>& key,
                       UnfinishedWallets unfinished = UnfinishedWallets::Refuse);

// Shows on `notice`, in red, that the wallet could not be stored and why (a write the storage
// refused: a full disk, a folder under the file's name, ...).
void ShowStorageFailure(const Engine::Ref<Engine::Text>& notice, std::string_view reason);

// ---- verification code

// Where a code mail or a code check is about: the address typed on the name panel and the
// screen's temporary wallet, under the game name the screen's backend calls use.
struct CodeMailTarget {
    std::string email;
    const std::optional<Services::Chain::Account>& account;
    const char* gameName;
};

// Has the backend mail a verification code, on `screen`. False, and nothing sent, without a
// wallet (logged as an error) or without the mailer.
bool MailVerificationCode(Engine::Component& screen,
                          const Engine::Ref<Assets::Scripts::EVerifyAPI>& eVerifyAPI,
                          const CodeMailTarget& target);

// The body of a code check; nullopt without a wallet (logged as an error).
std::optional<Assets::Scripts::VerifyECodeRequestBody> CodeCheckBody(const CodeMailTarget& target);

// Sends the trimmed code of `codeField` for checking, on `screen`; an empty code is logged as
// an error and sends nothing.
void CheckVerificationCode(Engine::Component& screen,
                           const Engine::Ref<Assets::Scripts::VerifyECode>& verifyECode,
                           const Engine::Ref<Engine::InputField>& codeField,
                           const CodeMailTarget& target);

// ---- identity

// Makes `address` the current wallet of WalletManager (an error line when there is none).
void MakeCurrentWallet(const std::string& address);

}  // namespace Game::Wallet
