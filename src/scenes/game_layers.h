#pragma once

#include <cstdint>

// Collision layers of the scene's colliders. Everything else stays on layer 0, which meets every
// layer. Each layer meets only what a component on one side or the other reacts to: tower
// bullets hit enemies and pickups, enemy bullets the player and the shield; enemies meet
// neither each other, nor the shield, nor enemy bullets, and so on. Those pairs are kept out
// of the collision work altogether. A component placed elsewhere by scene data still hears its
// contacts: the tags it reacts to widen what its object's colliders meet.
namespace GameLayers {
inline constexpr std::uint8_t kEnemy = 8;
inline constexpr std::uint8_t kTowerBullet = 9;
inline constexpr std::uint8_t kPickup = 10;
inline constexpr std::uint8_t kShield = 11;
inline constexpr std::uint8_t kEnemyBullet = 12;
constexpr std::uint32_t Bit(std::uint8_t layer) {
    return 1u << layer;
}
inline constexpr std::uint32_t kEnemyMask = Bit(0) | Bit(kTowerBullet);
inline constexpr std::uint32_t kTowerBulletMask = Bit(0) | Bit(kEnemy) | Bit(kPickup);
inline constexpr std::uint32_t kPickupMask = Bit(0) | Bit(kTowerBullet);
inline constexpr std::uint32_t kShieldMask = Bit(0) | Bit(kEnemyBullet);
inline constexpr std::uint32_t kEnemyBulletMask = Bit(0) | Bit(kShield);
}  // namespace GameLayers
