/*
 * Builds the menu scene's object tree in code and wires the components and buttons to each other.
 * BuildMainMenuScene makes the systems object first, then the sign-in panels, then the overlay
 * screens, and only then fills the main panel, whose buttons need pointers to all of those.
 * Builder holds the layout helpers, and Bind connects a button to a method of a component. Later
 * steps look up or dereference what earlier ones made, so the order of the steps has to be kept.
 */
#include "game/menus/main_menu_scene.h"

#include <utility>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/tween/tween.h"
#include "engine/ui/controls.h"
#include "engine/ui/rect_transform.h"
#include "game/backend/save_selected_toggle.h"
#include "game/frame/audio_manager.h"
#include "game/frame/scene_controller.h"
#include "game/leaderboards/leaderboard_manager.h"
#include "game/leaderboards/leaderboard_uploader.h"
#include "game/menus/energy_system.h"
#include "game/menus/menu_manager.h"
#include "game/menus/menu_panels.h"
#include "game/menus/menu_widgets.h"
#include "game/menus/panel.h"
#include "game/platform/audio.h"

namespace Menus {
namespace {

using Engine::SceneObject;

// Builds into one scene: every helper takes the engine and a parent.
struct Builder {
    // Held by reference and used only while the scene is being built. The template functions below
    // take the engine from their own root object instead, so they don't depend on a Builder that
    // is gone by then.
    Engine::Engine& engine;

    // Makes a root object, as no parent is passed. The sorting orders in this file have to stay in
    // step: 0 for the menu, 10 for the overlay screens, 100 for the loading screen.
    SceneObject& Canvas(const std::string& name, int sortingOrder) {
        SceneObject& o = engine.CreateObject(name);
        o.AddComponent<Engine::Canvas>().sortingOrder = sortingOrder;
        o.AddComponent<Engine::RectTransform>().Stretch();
        return o;
    }
    // The numbers in this file treat x and y as the centre of the box, counted from the parent's
    // corner. A 320 wide button at x = 200 covers 40 to 360, and the next one at 540 starts at
    // 380.
    SceneObject& Rect(SceneObject& parent, const std::string& name, float x, float y, float w,
                      float h) {
        SceneObject& o = engine.CreateObject(name, &parent);
        o.AddComponent<Engine::RectTransform>().Place(x, y, w, h);
        return o;
    }
    // Takes no size: the object stretches with its parent, so a text or a whole screen made this
    // way follows the parent's box.
    SceneObject& Fill(SceneObject& parent, const std::string& name) {
        SceneObject& o = engine.CreateObject(name, &parent);
        o.AddComponent<Engine::RectTransform>().Stretch();
        return o;
    }
    // A filled background box that catches pointer hits, so clicks stay on this screen.
    void Backdrop(SceneObject& o, Engine::Color color) {
        o.AddComponent<Engine::Image>().color = color;
    }
    // Returns the text component, not the object, so that a caller can keep it as a display field,
    // as the energy and error texts do. An empty text is fine for one that is filled in later.
    Engine::Text& Label(SceneObject& parent, const std::string& name, const std::string& text,
                        float x, float y, float w, float h, float fontSize = 48) {
        auto& t = Rect(parent, name, x, y, w, h).AddComponent<Engine::Text>();
        t.text = text;
        t.fontSize = fontSize;
        return t;
    }
    // The caption is a separate child named "Text" that fills the button. BuildPanels finds the
    // error button's caption by that name, so renaming the child here breaks that lookup.
    Engine::Button& Button(SceneObject& parent, const std::string& name, const std::string& text,
                           float x, float y, float w = 600, float h = 120) {
        SceneObject& o = Rect(parent, name, x, y, w, h);
        o.AddComponent<Engine::Image>().color = Engine::Color(0.2f, 0.4f, 0.8f, 1);
        auto& b = o.AddComponent<Engine::Button>();
        auto& t = Fill(o, "Text").AddComponent<Engine::Text>();
        t.text = text;
        return b;
    }
    Engine::InputField& Input(SceneObject& parent, const std::string& name,
                              const std::string& placeholder, float x, float y, float w = 800,
                              float h = 110) {
        SceneObject& o = Rect(parent, name, x, y, w, h);
        o.AddComponent<Engine::Image>().color = Engine::Color(1, 1, 1, 1);
        auto& f = o.AddComponent<Engine::InputField>();
        f.placeholder = placeholder;
        return f;
    }
    // The box is always 160 by 90. The group is passed separately from the parent, so a toggle can
    // belong to a group without being its child in the tree.
    Engine::Toggle& Toggle(SceneObject& parent, const std::string& name, const std::string& text,
                           float x, float y, Engine::ToggleGroup* group) {
        SceneObject& o = Rect(parent, name, x, y, 160, 90);
        o.AddComponent<Engine::Image>().color = Engine::Color(0.9f, 0.9f, 0.9f, 1);
        auto& t = o.AddComponent<Engine::Toggle>();
        t.SetGroup(group);
        auto& label = Fill(o, "Label").AddComponent<Engine::Text>();
        label.text = text;
        label.color = Engine::Color(0.1f, 0.12f, 0.18f, 1);  // dark on the light box
        return t;
    }
    Engine::Slider& Slider(SceneObject& parent, const std::string& name, float x, float y,
                           float w = 700, float h = 60) {
        SceneObject& o = Rect(parent, name, x, y, w, h);
        return o.AddComponent<Engine::Slider>();
    }
};

// Binds a method without arguments. The listener keeps an Engine::Ref and not a raw pointer, so a
// click after the target was destroyed does nothing. `operation` is only the name the listener is
// registered under; `method` decides what runs, so both have to be changed together.
template <class C>
void Bind(Engine::Button& button, const std::string& operation, C& target, void (C::*method)()) {
    button.onClick.AddPersistentListener(operation, [t = Engine::Ref<C>(&target), method] {
        if (C* c = t.get()) (c->*method)();
    });
}

// ---- the four sign-in panels ------------------------------------------------------------

void BuildPanels(Builder& b, SceneObject& canvas) {
    const Engine::Color panelColor(0.08f, 0.1f, 0.16f, 1);

    // Each of the four panels has the same shape: an outer object with the panel component, and a
    // "Container" child that holds the backdrop and the controls. The component gets the
    // container's rect, and BuildMainMenuScene later finds the main one by its path.
    SceneObject& auth = b.Fill(canvas, "AuthPanel");
    SceneObject& authBox = b.Fill(auth, "Container");
    b.Backdrop(authBox, panelColor);
    auto& authMenu = auth.AddComponent<AuthenticationMenu>();
    // The ids are the keys MenuManager passes to PanelManager: "auth", "loading", "error" and
    // "main". A changed id has to be changed there too.
    authMenu.id = "auth";
    authMenu.container = authBox.GetComponent<Engine::RectTransform>();
    b.Label(authBox, "Title", "Sign in", 540, 300, 900, 140, 72);
    // The controls are handed to the panel component as pointers and get no listeners here, unlike
    // the buttons of the overlay screens, which go through Bind or HideOn.
    authMenu.usernameInput = &b.Input(authBox, "UsernameInput", "User name", 540, 600);
    auto& password = b.Input(authBox, "PasswordInput", "Password", 540, 760);
    password.contentType = Engine::InputField::ContentType::Password;
    authMenu.passwordInput = &password;
    authMenu.signinButton = &b.Button(authBox, "SignInButton", "Sign in", 540, 960);
    authMenu.signupButton = &b.Button(authBox, "SignUpButton", "Sign up", 540, 1120);
    authMenu.anonymousButton = &b.Button(authBox, "AnonymousButton", "Play as guest", 540, 1280);

    SceneObject& loading = b.Fill(canvas, "LoadingPanel");
    SceneObject& loadingBox = b.Fill(loading, "Container");
    b.Backdrop(loadingBox, panelColor);
    auto& loadingMenu = loading.AddComponent<LoadingMenu>();
    loadingMenu.id = "loading";
    loadingMenu.container = loadingBox.GetComponent<Engine::RectTransform>();
    b.Label(loadingBox, "LoadingText", "Loading...", 540, 960, 900, 140, 64);

    SceneObject& error = b.Fill(canvas, "ErrorPanel");
    SceneObject& errorBox = b.Fill(error, "Container");
    b.Backdrop(errorBox, Engine::Color(0.2f, 0.05f, 0.05f, 0.95f));
    auto& errorMenu = error.AddComponent<ErrorMenu>();
    errorMenu.id = "error";
    errorMenu.container = errorBox.GetComponent<Engine::RectTransform>();
    // Text and caption are only starting values. MenuManager::ShowError passes the message, the
    // caption and the action each time it opens this panel.
    errorMenu.errorText = &b.Label(errorBox, "ErrorText", "", 540, 800, 960, 400, 44);
    Engine::Button& action = b.Button(errorBox, "ActionButton", "ok", 540, 1150);
    errorMenu.actionButton = &action;
    // Relies on the "Text" child that Builder::Button has just made; the result of Find is
    // dereferenced without a check.
    errorMenu.buttonText =
        action.gameObject().transform().Find("Text")->gameObject().GetComponent<Engine::Text>();

    SceneObject& main = b.Fill(canvas, "MainPanel");
    SceneObject& mainBox = b.Fill(main, "Container");
    b.Backdrop(mainBox, panelColor);
    auto& mainMenu = main.AddComponent<MainMenus>();
    mainMenu.id = "main";
    mainMenu.container = mainBox.GetComponent<Engine::RectTransform>();
    mainMenu.nameText = &b.Label(mainBox, "PlayerNameText", "", 540, 120, 900, 100, 52);
    // Sits off the middle at the right: 300 wide around x = 880 covers 730 to 1030.
    mainMenu.logoutButton = &b.Button(mainBox, "LogoutButton", "Log out", 880, 240, 300, 100);
}

// ---- the signed-in panel's contents ------------------------------------------------------

struct Overlays {
    // BuildMainMenuScene sets every pointer here before it calls BuildMainContents, which
    // dereferences them without a null check. `board` is the component that sits on the
    // `leaderboard` object.
    SceneObject* leaderboard = nullptr;
    SceneObject* feedback = nullptr;
    SceneObject* settings = nullptr;
    SceneObject* tutorial = nullptr;
    LeaderboardManager* board = nullptr;
};

// Needs `systems` to carry an EnergySystem and a SceneLoader already, because both lookups are
// dereferenced at once. `mainBox` is the container of the main panel.
void BuildMainContents(Builder& b, SceneObject& mainBox, SceneObject& systems,
                       const Overlays& overlays, const std::string& playScene) {
    // Play energy. The display is set here: at start the panel holding it is closed, where
    // the lookup by name (active objects only) would not find it.
    auto& energy = *systems.GetComponent<EnergySystem>();
    energy.energyText = &b.Label(mainBox, "Text_EnergyVal", "", 540, 420, 400, 90, 56);
    auto& bar = b.Slider(mainBox, "EnergySlider", 540, 500);
    // The bar only displays current energy against the maximum, so the player must not be able to
    // drag it.
    bar.interactable = false;
    energy.energyBar = &bar;
    energy.timerText = &b.Label(mainBox, "Text_Energy", "", 540, 570, 400, 80, 40);

    Engine::Button& play = b.Button(mainBox, "PlayButton", "Play", 540, 720, 600, 160);
    auto& loader = *systems.GetComponent<SceneLoader>();
    // Bound by hand because LoadScene takes an argument, which Bind can't pass. The scene name is
    // captured by value: the listener outlives this function's reference parameter.
    play.onClick.AddPersistentListener("SceneLoader.LoadScene",
                                       [l = Engine::Ref<SceneLoader>(&loader), playScene] {
                                           if (SceneLoader* s = l.get()) s->LoadScene(playScene);
                                       });

    // Screens over the menu.
    auto showOn = [&](Engine::Button& button, SceneObject& screen) {
        // Each button gets an OpenPanel of its own, on its own object, since one OpenPanel holds a
        // single view. Opener and button therefore live and die together.
        auto& opener = button.gameObject().AddComponent<OpenPanel>();
        opener.view = &screen;
        Bind(button, "OpenPanel.Show", opener, &OpenPanel::Show);
    };
    // This button carries two listeners: one shows the screen, the other asks the board for its
    // entries. The refresh button on that screen uses the second one alone.
    Engine::Button& boardButton = b.Button(mainBox, "LeaderboardButton", "Leaderboard", 540, 900);
    showOn(boardButton, *overlays.leaderboard);
    Bind(boardButton, "LeaderboardManager.DisplayLeaderboard", *overlays.board,
         &LeaderboardManager::DisplayLeaderboard);
    showOn(b.Button(mainBox, "FeedbackButton", "Feedback", 540, 1040), *overlays.feedback);
    showOn(b.Button(mainBox, "SettingsButton", "Settings", 540, 1180), *overlays.settings);
    showOn(b.Button(mainBox, "TutorialButton", "How to play", 540, 1320), *overlays.tutorial);

    // Carousel of three tip pages, moved one page width at a time.
    SceneObject& carousel = b.Rect(mainBox, "Carousel", 540, 1620, 900, 360);
    // The strip that moves. It is as wide as one page, and the pages lie side by side along it,
    // reaching past its right edge.
    SceneObject& pages = b.Rect(carousel, "Pages", 450, 150, 900, 300);
    const char* tips[] = {"Click to aim and fire", "Shoot pickups for powerups",
                          "Your shield recharges"};
    // Page centres are 450, 1350 and 2250, one page width of 900 apart. Only the first lies within
    // the carousel's 0 to 900 at the start.
    for (int i = 0; i < 3; ++i) {
        b.Label(pages, "Page" + std::to_string(i + 1), tips[i], 450 + 900.0f * i, 150, 860, 280,
                44);
    }
    SceneObject& dots = b.Rect(carousel, "Dots", 450, 330, 300, 40);
    auto& swipe = carousel.AddComponent<SwipeController>();
    // Has to match the number of tips and of dots; the two loops here use the same fixed count of
    // 3. Adding a tip means changing all of these places.
    swipe.maxPage = 3;
    // Negative because the strip moves left to go forward: one step takes the second page's centre
    // from 1350 to 450, where the first one was. The size must equal the page spacing used above.
    swipe.pageStep = Engine::Vector3(-900, 0, 0);
    swipe.carouselPageRect = pages.GetComponent<Engine::RectTransform>();
    swipe.tweenTime = 0.4f;
    swipe.tweenType = Engine::Ease::OutCubic;
    swipe.barClosed = "dot_closed";
    swipe.barOpen = "dot_open";
    for (int i = 0; i < 3; ++i) {
        // Dot centres are 60, 150 and 240, which puts the middle dot at the centre of the 300 wide
        // row.
        SceneObject& dot = b.Rect(dots, "Dot" + std::to_string(i + 1), 60.0f + 90 * i, 20, 30, 30);
        auto& image = dot.AddComponent<Engine::Image>();
        // The dots are indicators only and must not catch pointer hits meant for what is around
        // them.
        image.raycastTarget = false;
        // Filled in page order, so index 0 belongs to Page1.
        swipe.barImage.emplace_back(&image);
    }
    // The two buttons lie over the page's side edges, covering 0 to 80 and 820 to 900 of the
    // carousel's width.
    swipe.previousButton = &b.Button(carousel, "PreviousButton", "<", 40, 150, 80, 120);
    swipe.nextButton = &b.Button(carousel, "NextButton", ">", 860, 150, 80, 120);
    Bind(*swipe.previousButton, "SwipeController.Previous", swipe, &SwipeController::Previous);
    Bind(*swipe.nextButton, "SwipeController.Next", swipe, &SwipeController::Next);
}

// ---- screens on the overlay canvas -------------------------------------------------------

void HideOn(Engine::Button& button, SceneObject& screen) {
    // The closing counterpart of showOn. It adds a listener and leaves existing ones in place, so
    // it can be combined with other work on the same button, as on the feedback form's back
    // button.
    auto& closer = button.gameObject().AddComponent<OpenPanel>();
    closer.view = &screen;
    Bind(button, "OpenPanel.Hide", closer, &OpenPanel::Hide);
}

// Describes one row as a function that fills a given root object, so each row gets its own cells.
// The cell names are the ones a row's texts are found by.
Engine::TemplateRef LeaderboardRow() {
    return Engine::MakeTemplate("LeaderboardRow", [](SceneObject& row) {
        Engine::Engine& engine = row.engine();
        // The row is 960 wide, the same as the "Content" box of the leaderboard screen; change
        // both together.
        row.AddComponent<Engine::RectTransform>().Place(480, 50, 960, 90);
        auto cell = [&](const char* name, float x, float w) {
            SceneObject& o = engine.CreateObject(name, &row);
            o.AddComponent<Engine::RectTransform>().Place(x, 45, w, 90);
            o.AddComponent<Engine::Text>().fontSize = 34;
        };
        // The columns fit the 960 wide row without overlap: rank 0 to 100, user name 110 to 410,
        // wallet 410 to 790, score 800 to 960.
        cell("RankText", 50, 100);
        cell("UsernameText", 260, 300);
        cell("WalletText", 600, 380);
        cell("ScoreText", 880, 160);
    });
}

// Returns the board so that the caller can also bind the main menu's leaderboard button to it. The
// screen is left active here; BuildMainMenuScene switches it off at the end.
LeaderboardManager& BuildLeaderboardScreen(Builder& b, SceneObject& screen) {
    b.Backdrop(screen, Engine::Color(0.05f, 0.08f, 0.12f, 1));
    b.Label(screen, "Title", "Highscore", 540, 140, 900, 120, 72);
    SceneObject& content = b.Rect(screen, "Content", 540, 960, 960, 1400);
    auto& board = screen.AddComponent<LeaderboardManager>();
    board.leaderboardEntryTemplate = LeaderboardRow();
    // Must be set along with the row template: the template says what a row looks like, this
    // object is where the rows belong.
    board.leaderboardContent = &content;
    Engine::Button& refresh = b.Button(screen, "RefreshButton", "Refresh", 200, 1800, 320, 110);
    Bind(refresh, "LeaderboardManager.DisplayLeaderboard", board,
         &LeaderboardManager::DisplayLeaderboard);
    Engine::Button& signOut = b.Button(screen, "SignOutButton", "Sign out", 540, 1800, 320, 110);
    Bind(signOut, "LeaderboardManager.SignOut", board, &LeaderboardManager::SignOut);
    HideOn(b.Button(screen, "BackButton", "Back", 880, 1800, 320, 110), screen);
    return board;
}

void BuildFeedbackScreen(Builder& b, SceneObject& screen) {
    b.Backdrop(screen, Engine::Color(0.05f, 0.08f, 0.12f, 1));
    // The form is a child of its own beside the sending, success and failure screens, so each of
    // those can be shown or hidden without touching the form.
    SceneObject& form = b.Fill(screen, "Form");
    b.Label(form, "VisualQuestion", "How do the visuals look? (1-5)", 540, 250, 960, 100, 44);
    SceneObject& visualGroup = b.Rect(form, "VisualGroup", 540, 370, 960, 100);
    auto& visuals = visualGroup.AddComponent<Engine::ToggleGroup>();
    b.Label(form, "GameplayQuestion", "How fun is the gameplay? (1-5)", 540, 520, 960, 100, 44);
    SceneObject& gameplayGroup = b.Rect(form, "GameplayGroup", 540, 640, 960, 100);
    auto& gameplay = gameplayGroup.AddComponent<Engine::ToggleGroup>();

    // Toggles are direct children of the form so their paths stay short; the groups only
    // tie them together.
    std::vector<Engine::Ref<Engine::Toggle>> visualToggles, gameplayToggles;
    // The toggle centres are 180, 360, 540, 720 and 900, which leaves gaps of 20 between boxes 160
    // wide. List index i stands for the rating i + 1, so the order of insertion has to stay
    // ascending.
    for (int i = 0; i < 5; ++i) {
        const std::string n = std::to_string(i + 1);
        visualToggles.emplace_back(
            &b.Toggle(form, "Visual" + n, n, 180.0f + 180 * i, 370, &visuals));
        gameplayToggles.emplace_back(
            &b.Toggle(form, "Gameplay" + n, n, 180.0f + 180 * i, 640, &gameplay));
    }
    Engine::InputField& text = b.Input(form, "FeedbackInput", "Tell us more", 540, 900, 960, 400);

    SceneObject& loadingScreen = b.Fill(screen, "FeedbackLoading");
    b.Backdrop(loadingScreen, Engine::Color(0, 0, 0, 0.85f));
    b.Label(loadingScreen, "Text", "Sending...", 540, 960, 900, 140, 56);
    SceneObject& confirm = b.Fill(screen, "FeedbackConfirm");
    b.Backdrop(confirm, Engine::Color(0.05f, 0.25f, 0.1f, 0.95f));
    b.Label(confirm, "Text", "Thank you for your feedback!", 540, 860, 900, 140, 56);
    // Hides only the message, not the feedback screen, so the player is back at the form
    // afterwards.
    HideOn(b.Button(confirm, "CloseButton", "OK", 540, 1100), confirm);
    SceneObject& fail = b.Fill(screen, "FeedbackFail");
    b.Backdrop(fail, Engine::Color(0.3f, 0.05f, 0.05f, 0.95f));
    b.Label(fail, "Text", "Your feedback could not be sent.", 540, 860, 900, 140, 56);
    HideOn(b.Button(fail, "CloseButton", "OK", 540, 1100), fail);

    // The survey component is given everything it works with here: both toggle lists, the text
    // field and the three status screens. It sits on the form, which stays active while those
    // screens are switched.
    auto& survey = form.AddComponent<Assets::Scripts::SaveSelectedToggle>();
    survey.visualToggles = visualToggles;
    survey.gameplayToggles = gameplayToggles;
    survey.feedbackInputField = &text;
    survey.loadingScreen = &loadingScreen;
    survey.confirmScreen = &confirm;
    survey.failScreen = &fail;

    Engine::Button& submit = b.Button(form, "SubmitButton", "Send", 540, 1300);
    Bind(submit, "SaveSelectedToggle.OnSubmitButtonClicked", survey,
         &Assets::Scripts::SaveSelectedToggle::OnSubmitButtonClicked);
    Engine::Button& back = b.Button(form, "BackButton", "Back", 540, 1460);
    // The back button does two things through separate listeners: the handler gets the text field
    // as its input to clear, and HideOn closes the whole screen. The rating toggles are not passed
    // to the handler.
    auto& clear = back.gameObject().AddComponent<BackButtonHandler>();
    clear.inputFields.emplace_back(&text);
    Bind(back, "BackButtonHandler.OnBackButtonClick", clear, &BackButtonHandler::OnBackButtonClick);
    HideOn(back, screen);

    // Off from the start. They are switched off only after their children are complete and the
    // survey has its pointers to them.
    loadingScreen.SetActive(false);
    confirm.SetActive(false);
    fail.SetActive(false);
}

void BuildSettingsScreen(Builder& b, SceneObject& screen) {
    b.Backdrop(screen, Engine::Color(0.05f, 0.08f, 0.12f, 1));
    b.Label(screen, "Title", "Settings", 540, 200, 900, 120, 72);
    // Linear levels 0.0001 (-80 dB) to 1 (0 dB) of the mixer's "Master", "BGM" and "SFX".
    auto& volumes = screen.AddComponent<SetMixerVolumeSlider>();
    volumes.audioMixer = &Game::Platform::Mixer();
    // Pointers to the component's reference fields, so that the loop can assign each one. The
    // order must match `names`, or a slider would end up controlling a different volume from the
    // one on its label.
    Engine::Ref<Engine::Slider>* targets[] = {&volumes.masterVolumeSlider, &volumes.bgmVolumeSlider,
                                              &volumes.sfxVolumeSlider};
    const char* names[] = {"Master", "BGM", "SFX"};
    for (int i = 0; i < 3; ++i) {
        // The rows are 220 apart, with sliders at 500, 720 and 940 and each label 70 above its
        // slider.
        const float y = 500.0f + 220 * i;
        b.Label(screen, std::string(names[i]) + "Label", names[i], 540, y - 70, 600, 70, 44);
        auto& slider = b.Slider(screen, std::string(names[i]) + "Slider", 540, y);
        // The range is set before the value, so that 1 is already inside it. The lower end is
        // kMinLevel and not 0, because a level of 0 has no finite value in decibels.
        slider.minValue = SetMixerVolumeSlider::kMinLevel;
        slider.maxValue = 1;
        // Places the handle at full level without firing the change listeners, so building the
        // screen doesn't count as the player moving a slider.
        slider.SetValueWithoutNotify(1);
        *targets[i] = &slider;
    }
    HideOn(b.Button(screen, "BackButton", "Back", 540, 1500), screen);
}

// The loading screen of the scene's own SceneController (see BuildMainMenuScene).
Engine::TemplateRef LoadingScreen() {
    return Engine::MakeTemplate("LoadingScreen", [](SceneObject& root) {
        Engine::Engine& engine = root.engine();
        // Above both canvases of this scene, so the loading screen covers the overlay screens as
        // well as the menu.
        root.AddComponent<Engine::Canvas>().sortingOrder = 100;
        root.AddComponent<Engine::RectTransform>().Stretch();
        // Starts fully transparent. The group's alpha applies to the background and the bar
        // together, so one value fades the whole screen.
        root.AddComponent<Engine::CanvasGroup>().alpha = 0;
        SceneObject& background = engine.CreateObject("Background", &root);
        background.AddComponent<Engine::RectTransform>().Stretch();
        background.AddComponent<Engine::Image>().color = Engine::Color(0.05f, 0.06f, 0.09f, 1);
        SceneObject& bar = engine.CreateObject("ProgressBar", &root);
        bar.AddComponent<Engine::RectTransform>().Place(540, 1000, 800, 40);
        // Shows progress only; dragging is switched off as for the energy bar.
        bar.AddComponent<Engine::Slider>().interactable = false;
    });
}

}  // namespace

void BuildMainMenuScene(Engine::Engine& engine, const std::string& playScene) {
    Builder b{engine};

    // Process objects of the scene. PanelManager is found by the registry's first use.
    SceneObject& systems = engine.CreateObject("MenuSystems");
    systems.AddComponent<PanelManager>();
    systems.AddComponent<EnergySystem>();
    systems.AddComponent<SceneLoader>();
    auto& tutorial = systems.AddComponent<TutorialManager>();

    SceneObject& canvas = b.Canvas("MenuCanvas", 0);
    BuildPanels(b, canvas);

    // A canvas of its own, so these screens are independent of the panels that PanelManager opens
    // and closes on the menu canvas.
    SceneObject& overlay = b.Canvas("OverlayCanvas", 10);
    Overlays overlays;
    overlays.leaderboard = &b.Fill(overlay, "LeaderboardScreen");
    // Run here, before the main contents, since those bind a button to the board this returns.
    overlays.board = &BuildLeaderboardScreen(b, *overlays.leaderboard);
    overlays.feedback = &b.Fill(overlay, "FeedbackScreen");
    BuildFeedbackScreen(b, *overlays.feedback);
    overlays.settings = &b.Fill(overlay, "SettingsScreen");
    BuildSettingsScreen(b, *overlays.settings);
    overlays.tutorial = &b.Fill(overlay, "TutorialPanel");
    b.Backdrop(*overlays.tutorial, Engine::Color(0, 0, 0, 0.9f));
    b.Label(*overlays.tutorial, "Text",
            "Defend the turret: click where you want to shoot. Each game costs one energy.", 540,
            800, 960, 400, 48);
    HideOn(b.Button(*overlays.tutorial, "CloseButton", "Got it", 540, 1200), *overlays.tutorial);
    tutorial.tutorialPanel = overlays.tutorial;

    // The path follows the names given in BuildPanels, so a renamed panel or container has to be
    // changed here as well.
    SceneObject& mainBox = canvas.transform().Find("MainPanel/Container")->gameObject();
    BuildMainContents(b, mainBox, systems, overlays, playScene);

    // Switched off only now, when everything on them is built and bound. The tutorial panel is not
    // in this list: it stays active here and has been handed to TutorialManager.
    overlays.leaderboard->SetActive(false);
    overlays.feedback->SetActive(false);
    overlays.settings->SetActive(false);

    // A scene controller for a menu started on its own (a development start of this scene):
    // when the one made at the splash is registered, this copy removes itself at creation.
    auto& controller =
        engine.CreateObject("SceneController").AddComponent<Game::Utility::SceneController>();
    controller.SetFadeDuration(0.25f);
    controller.SetLoadingScreenTemplate(LoadingScreen());

    // The score upload of the game scene; the first one is kept across loads, later copies
    // remove themselves.
    engine.CreateObject("LeaderboardUploader").AddComponent<LeaderboardUploader>();

    // Last, so that its creation hook (which opens "loading") finds every panel built.
    systems.AddComponent<MenuManager>();
}

}  // namespace Menus
