/*
 * Keeps the object it sits on alive across scene loads.
 */
#include "game/frame/singleton.h"

void DontDestroyOnLoad::Awake() {
    gameObject().engine().DontDestroyOnLoad(gameObject());
}
