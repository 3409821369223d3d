// The panel registry over a small scene, and the menu widgets (carousel, tutorial, input
// clearing, show/hide).
#include <gtest/gtest.h>

#include <functional>

#include "engine/input/touch.h"
#include "engine/tween/tween.h"
#include "game/menus/menu_panels.h"
#include "game/menus/menu_widgets.h"
#include "game/menus/panel.h"
#include "menus/menu_world.h"

namespace {

using MenuTest::TempFolder;
namespace fs = std::filesystem;

// A panel with its container as a child object.
template <class P>
P& MakePanel(Engine::Engine& e, Engine::SceneObject& parent, const std::string& name,
             const std::string& id) {
    // The container is a child, so showing or hiding it leaves the panel's own object active. The
    // component is added before its id and container are set, so nothing may look panels up until
    // this has returned.
    Engine::SceneObject& o = e.CreateObject(name, &parent);
    Engine::SceneObject& box = e.CreateObject("Container", &o);
    auto& p = o.AddComponent<P>();
    p.id = id;
    p.container = &box.AddComponent<Engine::RectTransform>();
    return p;
}

// A scene whose panels cover the awkward cases of the search: an empty id, ids used twice within a
// canvas and across two, and panels that are inactive or sit under an inactive canvas. SetUp loads
// it without asking the registry for anything, so each test decides when discovery happens.
class Panels : public ::testing::Test {
protected:
    void SetUp() override {
        engine.console().SetCapture(true);
        engine.RegisterScene("Panels", [](Engine::Engine& e) {
            Engine::SceneObject& a = e.CreateObject("CanvasA");
            a.AddComponent<Engine::Canvas>();
            MakePanel<Panel>(e, a, "First", "one");
            MakePanel<Panel>(e, a, "Unnamed", "");
            auto& auth = MakePanel<AuthenticationMenu>(e, a, "Auth", "auth");
            auth.signinButton =
                &e.CreateObject("SignIn", &auth.gameObject()).AddComponent<Engine::Button>();
            auth.gameObject().SetActive(false);  // inactive when the scene starts
            MakePanel<Panel>(e, a, "Second", "two");
            MakePanel<Panel>(e, a, "SecondAgain", "two");
            Engine::SceneObject& b = e.CreateObject("CanvasB");
            b.AddComponent<Engine::Canvas>();
            MakePanel<Panel>(e, b, "Duplicate", "one");
            Engine::SceneObject& hidden = e.CreateObject("CanvasHidden");
            hidden.AddComponent<Engine::Canvas>();
            MakePanel<Panel>(e, hidden, "Hidden", "hidden");
            hidden.SetActive(false);  // a panel under an inactive canvas is found as well
        });
        engine.RegisterScene("Other", [](Engine::Engine& e) {
            Engine::SceneObject& c = e.CreateObject("CanvasC");
            c.AddComponent<Engine::Canvas>();
            MakePanel<Panel>(e, c, "Third", "three");
            // Registries of the scene: an inactive one is passed over, the first active serves.
            Engine::SceneObject& idle = e.CreateObject("IdleRegistry");
            idle.SetActive(false);
            // The object is switched off before the registry is added, so this registry comes
            // first in the scene and yet is inactive.
            idle.AddComponent<PanelManager>();
            e.CreateObject("SceneRegistry").AddComponent<PanelManager>();
            e.CreateObject("SecondRegistry").AddComponent<PanelManager>();
        });
        engine.LoadScene("Panels");
        engine.Tick(0.016f);
    }
    Panel& At(const std::string& path) { return *engine.FindPath(path)->GetComponent<Panel>(); }
    bool Visible(const std::string& path) {
        // Reads the container's own flag, not whether it is active in the hierarchy. Under
        // CanvasHidden the latter would be false whatever the panel did; this way the test sees
        // that the panel itself was closed.
        return engine.FindPath(path + "/Container")->activeSelf();
    }

    Engine::Engine engine;
};

TEST_F(Panels, DiscoveryRegistersEveryPanelClosedIncludingInactiveOnes) {
    auto& auth = static_cast<AuthenticationMenu&>(At("CanvasA/Auth"));
    EXPECT_FALSE(auth.IsInitialized());  // its creation hook has not run yet
    // The first lookup makes the registry search the scene, and that search initializes what it
    // finds, even a panel whose object is inactive. The check above therefore has to come before
    // it.
    EXPECT_EQ(PanelManager::GetSingleton("auth"), &auth);
    EXPECT_TRUE(auth.IsInitialized());
    EXPECT_FALSE(Visible("CanvasA/Auth"));
    EXPECT_EQ(auth.Canvas(), engine.FindPath("CanvasA")->GetComponent<Engine::Canvas>());
    EXPECT_EQ(auth.signinButton->onClick.GetRuntimeListenerCount(), 1);
    auth.gameObject().SetActive(true);  // its creation hook now: no second listener
    EXPECT_EQ(auth.signinButton->onClick.GetRuntimeListenerCount(), 1);
    // A panel without an id is left out of the registry, so an empty name finds nothing even
    // though one such panel exists.
    EXPECT_EQ(PanelManager::GetSingleton(""), nullptr);
    ASSERT_NE(PanelManager::GetSingleton("hidden"), nullptr);
    EXPECT_FALSE(Visible("CanvasHidden/Hidden"));
    EXPECT_FALSE(PanelManager::IsOpen("nope"));
    PanelManager::Open("nope");
    // An unknown id is ignored in silence. The capture has been on since SetUp, so this also
    // covers the scene's start and the search.
    EXPECT_TRUE(engine.console().Lines().empty());
}

TEST_F(Panels, FirstPanelFoundKeepsADuplicatedId) {
    PanelManager::Open("one");
    // The order in which the two canvases are searched is left open, so the test first finds out
    // which panel got the id and then expects just that one to react.
    const bool firstIsA = PanelManager::GetSingleton("one") == &At("CanvasA/First");
    const std::string shown = firstIsA ? "CanvasA/First" : "CanvasB/Duplicate";
    const std::string other = firstIsA ? "CanvasB/Duplicate" : "CanvasA/First";
    EXPECT_TRUE(Visible(shown));
    EXPECT_FALSE(Visible(other));
    EXPECT_FALSE(At(other).IsOpen());
    // Within one canvas the search is depth first: the earlier of two keeps the id.
    EXPECT_EQ(PanelManager::GetSingleton("two"), &At("CanvasA/Second"));
    EXPECT_EQ(At("CanvasA/SecondAgain").Canvas(), nullptr) << "not given a canvas";
    PanelManager::Open("two");
    EXPECT_TRUE(Visible("CanvasA/Second"));
    EXPECT_FALSE(Visible("CanvasA/SecondAgain"));
}

TEST_F(Panels, OpeningRaisesAboveSiblingsAgain) {
    PanelManager::Open("one");
    PanelManager::Open("two");
    Engine::Transform& canvas = engine.FindPath("CanvasA")->transform();
    // The rest relies on both panels sharing a canvas; if the id "one" went to CanvasB, there is
    // no order among siblings to compare.
    if (PanelManager::GetSingleton("one") != &At("CanvasA/First"))
        GTEST_SKIP() << "other canvas first";
    EXPECT_EQ(canvas.GetChild(canvas.childCount() - 1).gameObject().name(), "Second");
    // The panel is still open here. Opening it again has to raise it all the same, and "two" stays
    // open beneath it.
    PanelManager::Open("one");
    EXPECT_EQ(canvas.GetChild(canvas.childCount() - 1).gameObject().name(), "First");
    EXPECT_TRUE(PanelManager::IsOpen("one"));
    EXPECT_TRUE(PanelManager::IsOpen("two"));
    PanelManager::CloseAll();
    EXPECT_FALSE(PanelManager::IsOpen("one"));
    EXPECT_FALSE(PanelManager::IsOpen("two"));
}

TEST_F(Panels, CloseAllSkipsDestroyedPanelsAndANewSceneGetsANewRegistry) {
    PanelManager& first = PanelManager::Singleton();
    EXPECT_EQ(first.gameObject().name(), "PanelManager");  // made, since the scene has none
    // Destroyed without telling the registry: the entry for this id then refers to a panel that is
    // gone, and CloseAll must pass over it.
    engine.Destroy(At("CanvasA/Second").gameObject());
    engine.Tick(0.016f);
    PanelManager::CloseAll();
    // The lookup gives null although SecondAgain carries the same id and still exists; the search
    // is not repeated to fill the gap.
    EXPECT_EQ(PanelManager::GetSingleton("two"), nullptr);

    engine.LoadScene("Other");
    engine.Tick(0.016f);
    EXPECT_NE(PanelManager::GetSingleton("three"), nullptr);
    // The entries belong to one scene. An id known in the old scene is unknown in the next one, so
    // no stale panel is returned.
    EXPECT_EQ(PanelManager::GetSingleton("one"), nullptr);
    EXPECT_EQ(PanelManager::Singleton().gameObject().name(), "SceneRegistry");
}

// Opening or closing a panel that neither its creation hook nor discovery has reached
// initializes it first, so a later creation hook neither closes it nor wires it again.
TEST_F(Panels, OpenOrCloseBeforeAnyHookInitializesFirst) {
    // The panel kinds that wire a button, each with that button.
    auto errorMenu = [](Engine::SceneObject& o) -> std::pair<Panel*, Engine::Ref<Engine::Button>*> {
        auto& p = o.AddComponent<ErrorMenu>();
        return {&p, &p.actionButton};
    };
    auto mainMenus = [](Engine::SceneObject& o) -> std::pair<Panel*, Engine::Ref<Engine::Button>*> {
        auto& p = o.AddComponent<MainMenus>();
        return {&p, &p.logoutButton};
    };
    int n = 0;
    for (const auto& make : {std::function(errorMenu), std::function(mainMenus)})
        for (const bool open : {true, false}) {
            SCOPED_TRACE(std::to_string(n) + (open ? " Open" : " Close"));
            Engine::SceneObject& o = engine.CreateObject("Late" + std::to_string(n++));
            // Switched off before the panel is added, which holds its creation hook back until the
            // object is activated below.
            o.SetActive(false);
            auto [panel, button] = make(o);
            Engine::Button& b = engine.CreateObject("Button", &o).AddComponent<Engine::Button>();
            *button = &b;
            ASSERT_FALSE(panel->IsInitialized());
            if (open)
                panel->Open();
            else
                panel->Close();
            EXPECT_TRUE(panel->IsInitialized());
            EXPECT_EQ(b.onClick.GetRuntimeListenerCount(), 1);
            o.SetActive(true);  // its creation hook now
            // With open true this catches a hook that initializes again, since initialization
            // closes the panel and would undo the Open above.
            EXPECT_EQ(panel->IsOpen(), open);
            EXPECT_EQ(b.onClick.GetRuntimeListenerCount(), 1);
        }
}

// ---- widgets -----------------------------------------------------------------------------

class Widgets : public ::testing::Test {
protected:
    void SetUp() override {
        engine.console().SetCapture(true);
        Game::Platform::InstallStorage(engine, folder.Path(), fs::path(KV_SOURCE_DIR) / "data");
        engine.RegisterScene("Carousel", [this](Engine::Engine& e) {
            Engine::SceneObject& root = e.CreateObject("Carousel");
            Engine::SceneObject& pages = e.CreateObject("Pages", &root);
            pages.transform().SetLocalPosition(Engine::Vector3(100, 0, 0));
            auto& swipe = root.AddComponent<SwipeController>();
            swipe.maxPage = pageCount;
            // A negative step moves the strip to the left for each next page: from x 100 to -800
            // and then -1700.
            swipe.pageStep = Engine::Vector3(-900, 0, 0);
            swipe.carouselPageRect = &pages.AddComponent<Engine::RectTransform>();
            swipe.tweenTime = 0.5f;
            swipe.barClosed = "closed";
            swipe.barOpen = "open";
            for (int i = 0; i < pageCount; ++i)
                swipe.barImage.emplace_back(
                    &e.CreateObject("Dot", &root).AddComponent<Engine::Image>());
            swipe.previousButton = &e.CreateObject("Prev", &root).AddComponent<Engine::Button>();
            swipe.nextButton = &e.CreateObject("Next", &root).AddComponent<Engine::Button>();
        });
        engine.RegisterScene("Tutorial", [](Engine::Engine& e) {
            Engine::SceneObject& panel = e.CreateObject("TutorialPanel");
            e.CreateObject("Manager").AddComponent<TutorialManager>().tutorialPanel = &panel;
        });
    }
    SwipeController& Load(int pages) {
        pageCount = pages;
        engine.LoadScene("Carousel");
        engine.Tick(0.016f);
        return *engine.FindObjectOfType<SwipeController>();
    }
    std::vector<std::string> Dots(SwipeController& s) {
        std::vector<std::string> out;
        for (auto& d : s.barImage) out.push_back(d->sprite);
        return out;
    }
    int Tweens() { return Engine::Tweener::Of(engine).activeCount(); }

    TempFolder folder;
    Engine::Engine engine;
    int pageCount = 3;
};

TEST_F(Widgets, SinglePageCarouselKeepsItsNextArrowOnAndDoesNothing) {
    SwipeController& s = Load(1);
    EXPECT_FALSE(s.previousButton->interactable);
    EXPECT_TRUE(s.nextButton->interactable);
    s.Next();
    s.Previous();
    // 200 px is well past the threshold, so this counts as a swipe to the previous page; page 1
    // has none, and no tween starts, not even one back into place.
    s.OnEndDrag({500, 800}, {700, 800});  // a swipe to the right on the first page
    EXPECT_EQ(s.currentPage(), 1);
    EXPECT_EQ(Tweens(), 0);
}

TEST_F(Widgets, SwipeThresholdIsATwelfthOfTheScreenWidth) {
    SwipeController& s = Load(3);
    EXPECT_FLOAT_EQ(s.dragThreshold(), 90);
    EXPECT_EQ(Dots(s), (std::vector<std::string>{"open", "closed", "closed"}));
    s.OnEndDrag({500, 800}, {410, 800});  // exactly 90: back to the current page
    EXPECT_EQ(s.currentPage(), 1);
    // A drag that is too short still starts a tween, which brings the strip back to where page 1
    // belongs.
    EXPECT_EQ(Tweens(), 1);
    s.OnEndDrag({500, 800}, {409, 820});  // 91 to the left: next page
    EXPECT_EQ(s.currentPage(), 2);
    EXPECT_EQ(Dots(s), (std::vector<std::string>{"closed", "open", "closed"}));
    s.OnEndDrag({500, 800}, {600, 800});  // to the right: previous page
    EXPECT_EQ(s.currentPage(), 1);
    EXPECT_FALSE(s.previousButton->interactable);
}

TEST_F(Widgets, QuickPressesAddPageStepsAndEndsDoNothing) {
    SwipeController& s = Load(3);
    const Engine::Vector3 start = s.targetPos();
    EXPECT_FLOAT_EQ(start.x, 100);
    s.Next();
    // Pressed before the first move has advanced by a single frame. The step is added to the
    // target, not to the strip's current position, so two presses give 100 - 900 - 900 = -1700.
    s.Next();
    EXPECT_FLOAT_EQ(s.targetPos().x, 100 - 1800);
    EXPECT_EQ(Dots(s), (std::vector<std::string>{"closed", "closed", "open"}));
    EXPECT_TRUE(s.previousButton->interactable);
    EXPECT_FALSE(s.nextButton->interactable);
    const int before = Tweens();
    s.OnEndDrag({500, 0}, {300, 0});  // left on the last page
    EXPECT_EQ(Tweens(), before);
    EXPECT_EQ(s.currentPage(), 3);
    // Allows a single frame of 1 s, which outlasts the tween of 0.5 s, so the strip comes to rest
    // on its target.
    engine.time().maximumDeltaTime = 1;
    engine.Tick(1.0f);
    EXPECT_FLOAT_EQ(engine.FindPath("Carousel/Pages")->transform().localPosition().x, -1700);
}

TEST_F(Widgets, TutorialShowsOnTheFirstStartOnly) {
    engine.LoadScene("Tutorial");
    engine.Tick(0.016f);
    EXPECT_TRUE(engine.FindPath("TutorialPanel")->activeSelf());
    EXPECT_TRUE(Game::Platform::Settings().HasKey("IsFirstTime"));
    // The fallback 7 tells a stored 0 from a missing entry, for which a fallback of 0 would give
    // the same answer.
    EXPECT_EQ(Game::Platform::Settings().GetInt("IsFirstTime", 7), 0);
    EXPECT_FALSE(Game::Platform::Settings().IsDirty());  // flushed
    // The scene is built anew, with its panel active again, so the saved entry alone can make the
    // difference on this second start.
    engine.LoadScene("Tutorial");
    engine.Tick(0.016f);
    EXPECT_FALSE(engine.FindPath("TutorialPanel")->activeSelf());
}

TEST_F(Widgets, BackButtonEmptiesItsFieldsAndOpenPanelShowsAndHides) {
    Engine::SceneObject& o = engine.CreateObject("Form");
    auto& a = engine.CreateObject("A", &o).AddComponent<Engine::InputField>();
    auto& b = engine.CreateObject("B", &o).AddComponent<Engine::InputField>();
    a.SetText("x");
    b.SetText("y");
    auto& back = o.AddComponent<BackButtonHandler>();
    back.OnBackButtonClick();  // none listed: nothing
    EXPECT_EQ(a.text(), "x");
    back.inputFields = {&a, &b};
    back.OnBackButtonClick();
    EXPECT_EQ(a.text(), "");
    EXPECT_EQ(b.text(), "");
    auto& open = o.AddComponent<OpenPanel>();
    open.view = &engine.CreateObject("View");
    open.Hide();
    EXPECT_FALSE(open.view->activeSelf());
    open.Show();
    EXPECT_TRUE(open.view->activeSelf());
}

}  // namespace

namespace {

// A finger pressed on the carousel, moved and lifted swipes it; a tap does not.
TEST_F(Widgets, FingerSwipesOnTheCarousel) {
    SwipeController& s = Load(3);
    // The scene builder gives the carousel root no rectangle; a touch needs one to land on.
    s.gameObject().AddComponent<Engine::RectTransform>().Place(540, 960, 900, 400);
    auto& touch = Engine::TouchInput::Of(engine);
    // Screen pixels with the origin at the bottom-left: canvas y 960 is screen y 960.
    auto finger = [&](float x, Engine::TouchPhase phase) {
        touch.Feed({0, {x, 960}, phase});
        // One frame per event, so that press, move and lift are handled apart and not all at once.
        engine.Tick(0.016f);
    };
    finger(700, Engine::TouchPhase::Began);
    finger(600, Engine::TouchPhase::Moved);
    finger(500, Engine::TouchPhase::Ended);  // 200 px to the left
    EXPECT_EQ(s.currentPage(), 2);
    // Comparing tween counts works because these frames are 16 ms each: the page move just started
    // lasts 0.5 s and is still running at the last comparison.
    const int moves = Tweens();
    finger(500, Engine::TouchPhase::Began);
    finger(500, Engine::TouchPhase::Ended);  // a tap: no drag, so no move back either
    EXPECT_EQ(s.currentPage(), 2);
    EXPECT_EQ(Tweens(), moves);
    finger(500, Engine::TouchPhase::Began);
    finger(400, Engine::TouchPhase::Moved);
    // The finger ends where it started, so the distance is 0 and below the 90 px threshold. Having
    // moved in between makes it a drag, which still starts the move back to page 2.
    finger(500, Engine::TouchPhase::Ended);  // out and back: a drag that moves back
    EXPECT_EQ(s.currentPage(), 2);
    EXPECT_EQ(Tweens(), moves + 1);
    touch.Feed({1, {50, 50}, Engine::TouchPhase::Began});  // outside the carousel
    engine.Tick(0.016f);
    // From x 50 to 900 is a long way to the right, enough for a swipe. As the press did not land
    // on the carousel, page 2 stays instead of changing to page 1.
    touch.Feed({1, {900, 50}, Engine::TouchPhase::Ended});
    engine.Tick(0.016f);
    EXPECT_EQ(s.currentPage(), 2);
}

}  // namespace
