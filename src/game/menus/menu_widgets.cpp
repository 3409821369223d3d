/*
 * Runs the small menu widgets. The carousel keeps a page number and a target position that change
 * together; arrows and swipes both go through Next or Previous, and MovePage then tweens to the
 * target and refreshes dots and arrows. Update follows one finger at a time and turns its lift
 * into OnEndDrag. The tutorial remembers its first showing by a key in the settings store; the
 * other widgets clear input fields or toggle an object.
 */
#include "game/menus/menu_widgets.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/input/touch.h"
#include "engine/ui/event_system.h"
#include "game/platform/storage.h"

// ---- SwipeController ---------------------------------------------------------------------

void SwipeController::Awake() {
    currentPage_ = 1;
    // The rect's position at load is taken as that of page 1; later targets are counted from it.
    if (carouselPageRect) targetPos_ = carouselPageRect->transform().localPosition();
    // The screen width in pixels (the front end's event system when installed, else the
    // portrait reference width), divided by 12 in integer arithmetic.
    int screenWidth = static_cast<int>(Engine::Canvas::kReferenceWidth);
    if (auto* events = Engine::Engine::Current().Service<Engine::EventSystem>())
        screenWidth = static_cast<int>(events->screenSize().x);
    // For example, a width of 1000 gives 83: a drag of 83 pixels springs back, one of 84 changes
    // page.
    dragThreshold_ = static_cast<float>(screenWidth / 12);
    UpdateBar();
    UpdateArrowButton();
}

void SwipeController::Update() {
    for (const Engine::Touch& t : Engine::TouchInput::Of(gameObject().engine()).touches()) {
        // While no finger is held, only a press on the carousel starts a drag; from then on other
        // fingers are ignored until this one lifts.
        if (dragFinger_ < 0) {
            if (t.phase == Engine::TouchPhase::Began && IsOverCarousel(t.position)) {
                dragFinger_ = t.fingerId;
                dragMoved_ = false;
                pressPosition_ = t.position;
            }
            continue;
        }
        if (t.fingerId != dragFinger_) continue;
        if (t.phase == Engine::TouchPhase::Moved) dragMoved_ = true;
        if (t.phase == Engine::TouchPhase::Ended || t.phase == Engine::TouchPhase::Canceled) {
            dragFinger_ = -1;
            // A tap (no movement) is a click on what lies under it, not a drag.
            if (dragMoved_ || t.position.x != pressPosition_.x)
                OnEndDrag(pressPosition_, t.position);
        }
    }
}

bool SwipeController::IsOverCarousel(Engine::Vector2 screen) const {
    const auto* rect = gameObject().GetComponent<Engine::RectTransform>();
    if (!rect) return false;
    Engine::Engine& engine = gameObject().engine();
    if (const auto* events = engine.Service<Engine::EventSystem>())
        return rect->WorldRect().Contains(events->ScreenToCanvas(screen));
    return rect->WorldRect().Contains(Engine::EventSystem(engine).ScreenToCanvas(screen));
}

void SwipeController::Next() {
    if (currentPage_ >= maxPage) return;
    ++currentPage_;
    // Steps from the last target, not from the rect's present place, so quick presses during a
    // tween still land on whole pages. With a step of -500 from 0, page 3 lies at -1000.
    targetPos_ = targetPos_ + pageStep;
    MovePage();
}

void SwipeController::Previous() {
    if (currentPage_ <= 1) return;
    --currentPage_;
    targetPos_ = targetPos_ - pageStep;
    MovePage();
}

void SwipeController::OnEndDrag(Engine::Vector2 pressPosition, Engine::Vector2 endPosition) {
    const float dx = endPosition.x - pressPosition.x;
    // A drag to the right goes back a page and one to the left goes forward. On the first or last
    // page Previous and Next return before MovePage, so nothing moves.
    if (std::fabs(dx) > dragThreshold_) {
        if (dx > 0) {
            Previous();
        } else {
            Next();
        }
    } else {
        MovePage();
    }
}

void SwipeController::MovePage() {
    if (carouselPageRect) {
        Engine::Tweener::Of(Engine::Engine::Current())
            .MoveLocal(carouselPageRect->gameObject(), targetPos_, tweenTime, tweenType);
    }
    UpdateBar();
    UpdateArrowButton();
}

void SwipeController::UpdateBar() {
    // All dots are closed first, so the page just left needs no tracking.
    for (auto& image : barImage)
        if (image) image->sprite = barClosed;
    // Fewer dots than pages: the pages without a dot show none.
    const std::size_t current = static_cast<std::size_t>(currentPage_ - 1);
    if (currentPage_ >= 1 && current < barImage.size() && barImage[current])
        barImage[current]->sprite = barOpen;
}

void SwipeController::UpdateArrowButton() {
    // Both arrows are enabled first, so leaving an end page frees its arrow again.
    if (previousButton) previousButton->interactable = true;
    if (nextButton) nextButton->interactable = true;
    if (currentPage_ == 1) {
        if (previousButton) previousButton->interactable = false;
    } else if (currentPage_ == maxPage) {
        if (nextButton) nextButton->interactable = false;
    }
}

// ---- TutorialManager ---------------------------------------------------------------------

void TutorialManager::CheckFirstTime() {
    Engine::SettingsStore& settings = Game::Platform::Settings();
    // The key's presence alone marks a later start; the stored 0 is not read here.
    if (settings.HasKey(FirstTimeKey)) {
        HideTutorial();
        return;
    }
    ShowTutorial();
    settings.SetInt(FirstTimeKey, 0);
    // A failed save is reported on the console by the store.
    (void)settings.Save();
}

void TutorialManager::ShowTutorial() {
    if (tutorialPanel) tutorialPanel->SetActive(true);
}

void TutorialManager::HideTutorial() {
    if (tutorialPanel) tutorialPanel->SetActive(false);
}

// ---- BackButtonHandler, OpenPanel --------------------------------------------------------

void BackButtonHandler::OnBackButtonClick() {
    for (auto& field : inputFields)
        if (field) field->SetText("");
}

void OpenPanel::Show() {
    if (view) view->SetActive(true);
}

void OpenPanel::Hide() {
    if (view) view->SetActive(false);
}
