// Small menu widgets placed on objects by scene data: a paged carousel with arrows, swipes and
// page dots; a tutorial panel shown on the first start only; a button handler that empties
// input fields; and a show/hide toggle for one object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/tween/tween.h"
#include "engine/ui/controls.h"
#include "engine/ui/rect_transform.h"

class SwipeController : public Engine::Component {
public:
    // ---- scene data
    std::int32_t maxPage = 1;
    Engine::Vector3 pageStep{};                           // local offset from one page to the next
    Engine::Ref<Engine::RectTransform> carouselPageRect;  // the element that moves
    float tweenTime = 0.5f;
    Engine::Ease tweenType = Engine::Ease::OutCubic;
    std::vector<Engine::Ref<Engine::Image>> barImage;  // one dot per page
    std::string barClosed, barOpen;                    // dot sprites: other pages, current page
    Engine::Ref<Engine::Button> previousButton, nextButton;

    void Awake() override;
    // Turns a finger that is pressed on the carousel, moved and lifted into an end of drag.
    void Update() override;
    void Next();
    void Previous();
    // End of a drag: the pointer's press and end positions in screen pixels. A move of more
    // than dragThreshold pixels changes page; a shorter one moves back to the current page.
    void OnEndDrag(Engine::Vector2 pressPosition, Engine::Vector2 endPosition);

    std::int32_t currentPage() const { return currentPage_; }
    Engine::Vector3 targetPos() const { return targetPos_; }
    float dragThreshold() const { return dragThreshold_; }

    KV_OPERATIONS(SwipeController, KV_OP(SwipeController, Next), KV_OP(SwipeController, Previous))

private:
    void MovePage();
    void UpdateBar();
    void UpdateArrowButton();

    bool IsOverCarousel(Engine::Vector2 screen) const;

    std::int32_t currentPage_ = 1;
    Engine::Vector3 targetPos_{};
    float dragThreshold_ = 0;
    int dragFinger_ = -1;  // the finger pressed on the carousel, if any
    bool dragMoved_ = false;
    Engine::Vector2 pressPosition_{};
};

class TutorialManager : public Engine::Component {
public:
    static constexpr const char* FirstTimeKey = "IsFirstTime";
    Engine::Ref<Engine::SceneObject> tutorialPanel;

    void Start() override { CheckFirstTime(); }
    void ShowTutorial();
    void HideTutorial();

    KV_OPERATIONS(TutorialManager, KV_OP(TutorialManager, ShowTutorial),
                  KV_OP(TutorialManager, HideTutorial))

private:
    void CheckFirstTime();
};

class BackButtonHandler : public Engine::Component {
public:
    std::vector<Engine::Ref<Engine::InputField>> inputFields;
    // Empties every field, in order. Navigation is the button's own binding.
    void OnBackButtonClick();
    KV_OPERATIONS(BackButtonHandler, KV_OP(BackButtonHandler, OnBackButtonClick))
};

class OpenPanel : public Engine::Component {
public:
    Engine::Ref<Engine::SceneObject> view;
    void Show();
    void Hide();
    KV_OPERATIONS(OpenPanel, KV_OP(OpenPanel, Show), KV_OP(OpenPanel, Hide))
};
