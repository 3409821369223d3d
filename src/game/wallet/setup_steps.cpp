/*
 * Carries out the single steps of wallet setup on behalf of a screen, which passes in its
 * controls, texts and backend components. The steps keep no state of their own: results go back as
 * return values, through the accepted password or to a callback, and notices are written straight
 * to the labels. Backend calls run as routines on the screen, and labels or backend components
 * that are absent are skipped.
 */
#include "game/wallet/setup_steps.h"

#include "game/frame/wallet_manager.h"
#include "game/logging/log.h"
#include "game/wallet/backend_calls.h"
#include "game/wallet/refusal_notices.h"
#include "game/wallet/screen_support.h"
#include "game/wallet/text_rules.h"

namespace Game::Wallet {

using Assets::Scripts::EVerifyRequestBody;
using Assets::Scripts::ValidateEmailRequestBody;
using Assets::Scripts::VerifyECodeRequestBody;

NameVerdict JudgeNameStep(std::string_view name,
                          const std::optional<Services::Chain::PublicKey>& key,
                          const Engine::Ref<Engine::Text>& refusalText,
                          UnfinishedWallets unfinished) {
    NameVerdict verdict;
    verdict.screenValid = IsScreenWalletName(name);
    // The refusal stays empty when the screen's own rule fails, so an empty refusal alone does not
    // mean the name is good; callers need Accepted(), which tests both.
    if (verdict.screenValid) verdict.refusal = NameRefusal(name, key, unfinished);
    if (Engine::Text* t = refusalText.get()) {
        t->text = verdict.refusal;
        t->color = kNoticeRed;
    }
    return verdict;
}

void ShowNotice(const Engine::Ref<Engine::Text>& label, const std::string& message,
                bool isSuccess) {
    if (Engine::Text* t = label.get()) {
        t->text = message;
        t->color = isSuccess ? kNoticeGreen : kNoticeRed;
        // Activates the label as well, which the other notice steps here do not do; their labels
        // must already be visible.
        t->gameObject().SetActive(true);
    }
}

// The address, checker and callback are taken by value because they must outlast the caller's
// statement while the routine is suspended; the screen is a reference and has to stay alive. On an
// early exit the callback is never called, so a caller must not wait for it alone.
Engine::Routine CheckEmailWithBackend(Engine::Component& screen,
                                      Engine::Ref<Assets::Scripts::ValidateEmail> validateEmail,
                                      std::string email,
                                      std::function<void(bool, std::string)> answered) {
    const std::string e = TrimWhiteSpace(email);
    if (e.empty()) co_return;
    ValidateEmailRequestBody body;
    body.email_address = e;
    if (!validateEmail) co_return;
    const Engine::RoutineHandle validation =
        screen.StartRoutine(validateEmail->ValidateEmailAddress(body, std::move(answered)));
    // Waiting here makes this routine end only after the check has ended, so a caller can await
    // the whole step.
    co_await validation;
}

bool TakePassword(const Engine::Ref<Engine::InputField>& passwordField,
                  const Engine::Ref<Engine::InputField>& confirmField,
                  bool (*rule)(std::string_view), const Engine::Ref<Engine::Text>& notice,
                  const char* noticeText, std::string& accepted) {
    std::string p = TextOf(passwordField);
    std::string c = TextOf(confirmField);
    // Compared before the wipes below, which empty the confirmation. For example, Abcdef12
    // confirmed as Abcdef13 gives false, a red notice and an empty accepted password, even if an
    // earlier attempt had succeeded.
    const bool valid = rule(p) && p == c;
    WipeString(c);
    WipeString(accepted);
    // This is a copy, so the local password still needs its own wipe below, and wiping the
    // accepted one later is up to the caller.
    if (valid) accepted = p;
    SetColor(notice, valid ? kNoticeGreen : kNoticeRed);
    if (Engine::Text* t = notice.get()) t->text = noticeText;
    WipeString(p);
    return valid;
}

// Meant for use after the library has refused: CreateRefusal always finds a reason, even for a
// name and password that pass each rule.
void ShowCreateRefusal(const Engine::Ref<Engine::Text>& notice, std::string_view name,
                       std::string_view password,
                       const std::optional<Services::Chain::PublicKey>& key,
                       UnfinishedWallets unfinished) {
    if (Engine::Text* t = notice.get()) {
        t->text = CreateRefusal(name, password, key, unfinished);
        t->color = kNoticeRed;
    }
}

void ShowStorageFailure(const Engine::Ref<Engine::Text>& notice, std::string_view reason) {
    if (Engine::Text* t = notice.get()) {
        t->text = StorageFailureNotice(reason);
        t->color = kNoticeRed;
    }
}

// True means that the request was started, not that a mail went out. The target only refers to the
// screen's account, so that account must still exist when this is called.
bool MailVerificationCode(Engine::Component& screen,
                          const Engine::Ref<Assets::Scripts::EVerifyAPI>& eVerifyAPI,
                          const CodeMailTarget& target) {
    if (!target.account || target.account->GetAddress().empty()) {
        Game::Log().Error("Wallet address is invalid or missing!");
        return false;
    }
    EVerifyRequestBody body;
    body.email_address = target.email;
    body.language = "English";
    body.wallet_address = target.account->GetAddress();
    body.game_name = target.gameName;
    if (!eVerifyAPI) return false;
    screen.StartRoutine(eVerifyAPI->EmailVerificationAddress(body));
    return true;
}

std::optional<VerifyECodeRequestBody> CodeCheckBody(const CodeMailTarget& target) {
    if (!target.account || target.account->GetAddress().empty()) {
        Game::Log().Error("Wallet address is invalid or missing!");
        return std::nullopt;
    }
    VerifyECodeRequestBody body;
    body.email_address = target.email;
    body.category = "Vantor";
    body.game_name = target.gameName;
    body.wallet_address = target.account->GetAddress();
    return body;
}

void CheckVerificationCode(Engine::Component& screen,
                           const Engine::Ref<Assets::Scripts::VerifyECode>& verifyECode,
                           const Engine::Ref<Engine::InputField>& codeField,
                           const CodeMailTarget& target) {
    const std::string code = TrimWhiteSpace(TextOf(codeField));
    // Tested after trimming, so a field holding only spaces counts as empty, and a typed code with
    // spaces around it is sent without them.
    if (code.empty()) {
        Game::Log().Error("Verification code is empty!");
        return;
    }
    // Without a wallet the code is still sent, with no body.
    std::optional<VerifyECodeRequestBody> body = CodeCheckBody(target);
    if (verifyECode) screen.StartRoutine(verifyECode->EmailVerificationCodeAddress(code, body));
}

// Without a manager the address is only logged as not set and is not kept for later, so the caller
// would have to call again.
void MakeCurrentWallet(const std::string& address) {
    if (WalletManager* manager = WalletManager::Instance())
        manager->SetWallet(address);
    else
        Game::Log().Error("WalletManager.Instance is null! Cannot set current wallet.");
}

}  // namespace Game::Wallet
