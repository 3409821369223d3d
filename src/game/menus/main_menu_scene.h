// The layout of the menu scene ("MainMenu"): the four sign-in panels on the menu canvas with
// MenuManager, the play-energy display and play button, the leaderboard screen, the feedback
// form, the settings screen with the volume sliders, the carousel and the first-run tutorial.
// The scene registry's builder calls this; tests load it the same way.
//
// Object paths (from the scene roots) that the headless runner and tests address:
//   MenuSystems                      MenuManager, PanelManager, EnergySystem, SceneLoader,
//                                    TutorialManager
//   LeaderboardUploader              kept across loads (the first one made in the process)
//   SceneController                  only when the scene starts without the splash's one
//   MenuCanvas/AuthPanel/Container/{UsernameInput,PasswordInput,SignInButton,SignUpButton,
//                                   AnonymousButton}
//   MenuCanvas/LoadingPanel/Container/LoadingText
//   MenuCanvas/ErrorPanel/Container/{ErrorText,ActionButton,ActionButton/Text}
//   MenuCanvas/MainPanel/Container/{PlayerNameText,LogoutButton,PlayButton,LeaderboardButton,
//       FeedbackButton,SettingsButton,TutorialButton,Text_EnergyVal,EnergySlider,Text_Energy,
//       Carousel/{Pages/Page1..3,Dots/Dot1..3,PreviousButton,NextButton}}
//   OverlayCanvas/LeaderboardScreen/{Content,RefreshButton,SignOutButton,BackButton}
//   OverlayCanvas/FeedbackScreen/{Form/{Visual1..5,Gameplay1..5,FeedbackInput,SubmitButton,
//       BackButton},FeedbackLoading,FeedbackConfirm/CloseButton,FeedbackFail/CloseButton}
//   OverlayCanvas/SettingsScreen/{MasterSlider,BGMSlider,SFXSlider,BackButton}
//   OverlayCanvas/TutorialPanel/CloseButton
// A leaderboard row (template "LeaderboardRow") holds RankText, UsernameText, WalletText and
// ScoreText.
#pragma once

#include <string>

#include "engine/core/engine.h"

namespace Menus {

// Builds the menu scene into the scene being loaded. `playScene` is the scene the play
// button loads.
void BuildMainMenuScene(Engine::Engine& engine, const std::string& playScene = "GameScene");

}  // namespace Menus
