// The game scene's objects and screens. Object names are stable: tests and the headless
// runner address them by path ("Canvas_Game Over/Button_BacktoMM").
#include "scenes/game_scene.h"

#include "engine/input/touch.h"
#include "engine/nav/components.h"
#include "engine/physics/components.h"
#include "engine/render/render.h"
#include "engine/ui/controls.h"
#include "engine/ui/rect_transform.h"
#include "game/gameplay/effects.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/player_health.h"
#include "game/gameplay/projectile.h"
#include "game/gameplay/tower_control.h"
#include "game/leaderboards/leaderboard_uploader.h"
#include "scenes/registry.h"
#include "scenes/sounds.h"

using namespace Engine;

namespace {

// Assembles a top-down defence field and its screens, then connects them through plain pointers
// between components. Player, shield and turret are separate objects that all stand at this spot,
// so moving it moves the three together. Construction runs from the targets of those pointers to
// their users: camera, field and player first, then spawning, managers and canvases, and last the
// WaveSpawner and GameManager, which take what was built before them. Buttons reach the
// GameManager through guarded bindings. Templates and wave data come from assets shared between
// loads, while the objects here are made anew by each build.
constexpr Vector3 kTowerSpot{0, 0, -16};

// Base of the fixed-size UI pieces here. x and y give the centre, measured inside the parent,
// which is why a child centred in a w by h parent sits at w / 2, h / 2.
SceneObject& UiObject(::Engine::Engine& e, const char* name, SceneObject* parent, float x, float y,
                      float w, float h) {
    SceneObject& o = e.CreateObject(name, parent);
    o.AddComponent<RectTransform>().Place(x, y, w, h);
    return o;
}

Text& Label(::Engine::Engine& e, const char* name, SceneObject* parent, float x, float y, float w,
            float h, std::string text, float size = 48) {
    SceneObject& o = UiObject(e, name, parent, x, y, w, h);
    auto& t = o.AddComponent<Text>();
    t.text = std::move(text);
    t.fontSize = size;
    return t;
}

// The caption is a child as large as the button itself, so resizing the button through w and h
// carries the text along.
Button& MakeButton(::Engine::Engine& e, const char* name, SceneObject* parent, float x, float y,
                   float w, float h, std::string caption) {
    SceneObject& o = UiObject(e, name, parent, x, y, w, h);
    o.AddComponent<Image>().color = {0.2f, 0.25f, 0.35f, 0.9f};
    auto& b = o.AddComponent<Button>();
    Label(e, "Text", &o, w / 2, h / 2, w, h, std::move(caption), 40);
    return b;
}

// Makes a root object whose canvas is stacked by its order. The scene uses 0 for play, 5 for the
// next-wave control and 10 for game over, leaving gaps for canvases in between.
SceneObject& CanvasObject(::Engine::Engine& e, const char* name, int order) {
    SceneObject& o = e.CreateObject(name);
    o.AddComponent<Canvas>().sortingOrder = order;
    o.AddComponent<RectTransform>().Stretch();
    return o;
}

// Starts empty and hidden, and ignores raycasts so that the ring never takes a press. The fixed y
// of 60 centres it vertically in the 120-high timer strip.
Image& RadialTimer(::Engine::Engine& e, const char* name, SceneObject* parent, float x, Color c) {
    SceneObject& o = UiObject(e, name, parent, x, 60, 100, 100);
    auto& img = o.AddComponent<Image>();
    img.type = Image::Type::Filled;
    img.fillMethod = Image::FillMethod::Radial360;
    img.fillAmount = 0;
    img.color = c;
    img.raycastTarget = false;
    o.SetActive(false);  // shown while its powerup runs
    return img;
}

// A radial timer's name under it, shown and hidden with it.
Image& NamedTimer(::Engine::Engine& e, const char* name, SceneObject* parent, float x, Color c,
                  std::string caption) {
    Image& img = RadialTimer(e, name, parent, x, c);
    // Room for two lines of the smallest text the window draws (a small window splits
    // "Split shot"), clear of the neighbouring timers.
    Label(e, "Caption", &img.gameObject(), 50, 150, 200, 84, std::move(caption), 28);
    return img;
}

// The click holds a Ref instead of the raw pointer, so it is skipped once the target is gone. The
// callback receives a live reference and needs no null check of its own.
template <class T, class Fn>
void Bind(UIEvent<>& ev, const char* op, T* target, Fn fn) {
    Ref<T> r(target);
    ev.AddPersistentListener(op, [r, fn] {
        if (r) fn(*r);
    });
}

}  // namespace

namespace Scenes {

void BuildGameScene(::Engine::Engine& e) {
    const GameSceneAssets& assets = GetGameSceneAssets(e);
    // A failed data file does not stop the build; the scene goes on with whatever the assets hold.
    // The assets are made once, so the same message is logged again on each later build.
    if (!assets.loadError.empty()) e.console().Error("GameScene data: " + assets.loadError);
    TouchInput::Of(e);

    // ---- camera, rig and field
    SceneObject& cameraObj = e.CreateObject("Main Camera");
    cameraObj.SetTag("MainCamera");
    cameraObj.transform().SetPosition({0, 40, 0});
    cameraObj.transform().SetRotation(
        Quaternion::Euler(90, 0, 0));  // looking down, +z up the screen
    cameraObj.AddComponent<Camera>();
    SceneObject& rig = e.CreateObject("CM vcam1");
    // Kept by reference because CameraShake is given this virtual camera further down, not the
    // Main Camera object.
    auto& vcam = rig.AddComponent<VirtualCamera>();

    SceneObject& ground = e.CreateObject("Ground");
    auto& groundShape = ground.AddComponent<ShapeRenderer>();
    groundShape.shape = Shape::Plane;
    groundShape.size = {30, 0, 50};
    groundShape.color = {0.25f, 0.4f, 0.25f, 1};
    groundShape.kind = "ground";
    ground.AddComponent<NavMeshSurface>();

    // ---- player, shield, turret
    SceneObject& player = e.CreateObject("Player");
    player.SetTag("Player");
    player.transform().SetPosition(kTowerSpot);
    // A tall column around the tower: enemies on the ground reach it at their stopping
    // distance measured across the field, wherever they come from.
    auto& playerBody = player.AddComponent<CapsuleCollider>();
    playerBody.center = {0, 1, 0};
    playerBody.radius = 1.5f;
    playerBody.height = 6.0f;
    playerBody.isTrigger = true;
    auto& health = player.AddComponent<PlayerHealth>();
    // The LowHealthEffect shape below shares this very material object, which is how PlayerHealth
    // and that overlay are connected. Giving either one a new material would separate them.
    health.lowHealthMaterial = std::make_shared<Material>("LowHealth");

    SceneObject& shield = e.CreateObject("Shield");
    shield.transform().SetPosition(kTowerSpot);
    auto& shieldCol = shield.AddComponent<SphereCollider>();
    shieldCol.center = {0, 1, 0};
    shieldCol.radius = 4.0f;
    // The mask is Bit(0) | Bit(12) = 1 + 4096, so the shield meets layer 0 and enemy bullets. The
    // enemy bullet mask names the shield in return; change the two together.
    shieldCol.layer = GameLayers::kShield;
    shieldCol.layerMask = GameLayers::kShieldMask;
    shield.AddComponent<ShieldRipples>().ripplesFX = assets.shieldRipple;
    auto& shieldShape = shield.AddComponent<ShapeRenderer>();
    shieldShape.shape = Shape::Sphere;
    // A sphere 8 across, matching the collider's radius of 4. Neither value is derived from the
    // other, so resize both.
    shieldShape.size = {8, 8, 8};
    shieldShape.color = {0.3f, 0.7f, 1, 0.25f};
    shieldShape.kind = "shield";

    SceneObject& turret = e.CreateObject("Turret");
    turret.transform().SetPosition(kTowerSpot);
    auto& base = turret.AddComponent<ShapeRenderer>();
    base.shape = Shape::Cylinder;
    base.size = {2, 1, 2};
    base.color = {0.5f, 0.5f, 0.55f, 1};
    base.kind = "turret";
    SceneObject& head = e.CreateObject("Head", &turret);
    head.transform().SetLocalPosition({0, 1, 0});
    auto& headShape = head.AddComponent<ShapeRenderer>();
    headShape.size = {1, 0.6f, 1.6f};
    headShape.color = {0.7f, 0.7f, 0.75f, 1};
    headShape.kind = "turret.head";
    SceneObject& firingPoint = e.CreateObject("FiringPoint", &head);
    // A child of the head, so it turns with the aim. The head is 1.6 long and its front lies at
    // 0.8, which puts this point 0.7 beyond it. That is still inside the shield's radius of 4, but
    // the tower bullet mask leaves out the shield layer, so shots pass outward.
    firingPoint.transform().SetLocalPosition({0, 0, 1.5f});
    auto& tower = turret.AddComponent<TowerControl>();
    tower.turretHead = &head;
    tower.firingPoint = &firingPoint;
    tower.projectileTemplate = assets.towerBullet;
    tower.fireRate = 3.0f;
    tower.rotationSpeed = 10.0f;
    tower.playerHealth = &health;

    // ---- spawning
    SceneObject& spawnBox = e.CreateObject("SpawnBox");
    auto& spawner = spawnBox.AddComponent<EnemySpawner>();
    // Centred 32 units up the field from the tower: 16 - (-16). The ground is 30 by 50, so a
    // larger or shifted area has to be checked against its edges.
    spawner.spawnAreaCenter = {0, 0, 16};
    spawner.spawnAreaSize = {24, 1, 8};
    spawner.enemyPool = {assets.meleeEnemy, assets.rangedEnemy};

    // ---- managers
    SceneObject& poolObj = e.CreateObject("ObjectPoolManager");
    auto& pool = poolObj.AddComponent<ObjectPoolManager>();
    // The same template the turret holds as projectileTemplate. Change both when the turret's
    // standard bullet changes.
    pool.bulletTemplate = assets.towerBullet;
    pool.poolSize = 20;
    SceneObject& shakeObj = e.CreateObject("CameraShake");
    shakeObj.AddComponent<CameraShake>().virtualCamera = &vcam;
    e.CreateObject("GameplayAudioManager").AddComponent<GameplayAudioManager>();
    e.CreateObject("PowerupEventManager").AddComponent<PowerupEventManager>();
    auto& uploader = e.CreateObject("LeaderboardUploader").AddComponent<LeaderboardUploader>();

    // ---- playing screen
    SceneObject& hud = CanvasObject(e, "Canvas_Game", 0);
    Label(e, "ScoreTitle", &hud, 180, 60, 300, 60, "Score", 36);
    Text& scoreLabel = Label(e, "ScoreText", &hud, 180, 120, 300, 80, "0", 64);
    Label(e, "WaveTitle", &hud, 900, 60, 300, 60, "Wave", 36);
    Text& waveLabel = Label(e, "WaveText", &hud, 900, 120, 300, 80, "", 64);
    // Each bar's name on its left.
    Label(e, "HealthTitle", &hud, 130, 1780, 200, 50, "Health", 34).alignment =
        TextAlignment::Right;
    Label(e, "ShieldTitle", &hud, 130, 1840, 200, 50, "Shield", 34).alignment =
        TextAlignment::Right;
    SceneObject& healthBarObj = UiObject(e, "HealthBar", &hud, 540, 1780, 600, 40);
    auto& healthBar = healthBarObj.AddComponent<Slider>();
    // The bars only display values: they step in whole numbers and take no input. Their range is
    // not set here; PlayerHealth gets the pointers.
    healthBar.wholeNumbers = true;
    healthBar.interactable = false;
    health.healthBar = &healthBar;
    SceneObject& shieldBarObj = UiObject(e, "ShieldBar", &hud, 540, 1840, 600, 40);
    auto& shieldBar = shieldBarObj.AddComponent<Slider>();
    shieldBar.wholeNumbers = true;
    shieldBar.interactable = false;
    health.shieldBar = &shieldBar;
    // Children are placed inside the 500-wide panel, so x = 250 is its middle. It starts hidden,
    // and the WaveSpawner gets both the panel and the countdown text.
    SceneObject& panel = UiObject(e, "WaveCounterPanel", &hud, 540, 700, 500, 300);
    Label(e, "CountdownTitle", &panel, 250, 20, 500, 60, "Next wave", 44);
    Text& countdown = Label(e, "CountdownText", &panel, 250, 150, 500, 300, "", 160);
    panel.SetActive(false);
    Button& pause = MakeButton(e, "Button_Pause", &hud, 540, 60, 220, 90, "Pause");
    Button& resume = MakeButton(e, "Button_Resume", &hud, 540, 160, 220, 90, "Resume");
    // Five slots of 1050 / 5 = 210 each, centred at 105, 315, 525, 735 and 945. Captions are 200
    // wide, which leaves 10 between neighbours; a sixth timer needs new spacing.
    SceneObject& timers = UiObject(e, "PowerupTimers", &hud, 540, 260, 1050, 120);
    auto& timerUi = timers.AddComponent<PowerupTimerUI>();
    timerUi.damageRadialTimer =
        &NamedTimer(e, "DamageTimer", &timers, 105, {1, 0.3f, 0.2f, 1}, "Damage");
    timerUi.firerateRadialTimer =
        &NamedTimer(e, "FirerateTimer", &timers, 315, {1, 0.8f, 0.2f, 1}, "Fire rate");
    timerUi.healthRadialTimer =
        &NamedTimer(e, "HealthTimer", &timers, 525, {0.2f, 1, 0.4f, 1}, "Health");
    timerUi.cooldownRadialTimer =
        &NamedTimer(e, "CooldownTimer", &timers, 735, {0.3f, 0.7f, 1, 1}, "Cooldown");
    timerUi.splitshotRadialTimer =
        &NamedTimer(e, "SplitshotTimer", &timers, 945, {0.8f, 0.4f, 1, 1}, "Split shot");
    SceneObject& lowHealth = e.CreateObject("LowHealthEffect");
    auto& lowShape = lowHealth.AddComponent<ShapeRenderer>();
    lowShape.shape = Shape::Plane;
    lowShape.material = health.lowHealthMaterial;
    lowShape.color = {1, 0, 0, 0.35f};
    lowShape.kind = "screen.lowhealth";

    // ---- next-wave control and game-over screen
    SceneObject& advance = CanvasObject(e, "Canvas_AdvanceWave", 5);
    Button& nextWave = MakeButton(e, "Button_NextWave", &advance, 540, 1500, 500, 140, "Next Wave");

    SceneObject& over = CanvasObject(e, "Canvas_Game Over", 10);
    // Black at 75% opacity across the stretched canvas, so the field stays faintly visible behind
    // the results.
    over.AddComponent<Image>().color = {0, 0, 0, 0.75f};
    Label(e, "Title", &over, 540, 400, 900, 160, "Game Over", 120);
    Text& finalScore = Label(e, "FinalScoreText", &over, 540, 600, 900, 120, "0", 96);
    Text& nameLabel = Label(e, "PlayerNameText", &over, 540, 760, 1000, 80, "", 48);
    Text& walletLabel = Label(e, "WalletIdText", &over, 540, 860, 1040, 80, "", 30);
    // The object name does not match its role: this button submits the score, and Button_MainMenu
    // is the one that leaves. The name is part of the path that tests use, so keep it.
    Button& submit = MakeButton(e, "Button_BacktoMM", &over, 540, 1100, 600, 140, "Submit Score");
    Button& restart = MakeButton(e, "Button_Restart", &over, 540, 1300, 600, 140, "Restart");
    Button& menu = MakeButton(e, "Button_MainMenu", &over, 540, 1500, 600, 140, "Main Menu");

    // ---- session
    SceneObject& waveObj = e.CreateObject("WaveSpawner");
    auto& waves = waveObj.AddComponent<WaveSpawner>();
    waves.predefinedWaves = assets.waves;
    waves.enemySpawner = &spawner;
    waves.countdownText = &countdown;
    waves.waveCounterPanel = &panel;

    SceneObject& gmObj = e.CreateObject("GameManager");
    auto& gm = gmObj.AddComponent<GameManager>();
    gm.waveSpawner = &waves;
    gm.waveText = &waveLabel;
    // Both labels are in the list, the one on the playing screen and the one on the game-over
    // screen, so neither needs copying from the other.
    gm.scoreText = {&scoreLabel, &finalScore};
    // Despite the member names, this and the wallet member receive plain Text labels, not fields
    // the player can type into.
    gm.playerNameInputField = &nameLabel;
    gm.walletIdInputField = &walletLabel;
    gm.gameOverUI = &over;
    // Gets the whole canvas rather than the button, whereas submitScoreButton below gets the
    // button's own object.
    gm.nextWaveButton = &advance;
    gm.submitScoreButton = &submit.gameObject();
    gm.leaderboardUploader = &uploader;

    Bind(pause.onClick, "PauseGame", &gm, [](GameManager& g) { g.PauseGame(); });
    Bind(resume.onClick, "ResumeGame", &gm, [](GameManager& g) { g.ResumeGame(); });
    Bind(nextWave.onClick, "StartNextWave", &gm, [](GameManager& g) { g.StartNextWave(); });
    Bind(submit.onClick, "SubmitHighScore", &gm, [](GameManager& g) { g.SubmitHighScore(); });
    Bind(restart.onClick, "RestartGame", &gm, [](GameManager& g) { g.RestartGame(); });
    Bind(menu.onClick, "ReturnToMainMenu", &gm, [](GameManager& g) { g.ReturnToMainMenu(); });

    // ---- sounds: every button clicks (the gameplay cues ride on the enemy templates)
    MakeAudioManager(e);
    UIAudioManager& ui = MakeUIAudioManager(e);
    // Runs last, when the three canvases already hold their buttons. A new canvas has to be added
    // to this list for its buttons to click.
    for (SceneObject* canvas : {&hud, &advance, &over}) BindClickSounds(*canvas, ui);
}

}  // namespace Scenes
