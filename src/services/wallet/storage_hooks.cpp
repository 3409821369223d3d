/*
 * Holds one set of storage hooks for the process, guarded by a mutex on both replacement and
 * reading.
 */
#include "services/wallet/storage_hooks.h"

#include <mutex>

namespace Services::Keystore {

namespace {

std::mutex& SlotMutex() {
    static std::mutex mutex;
    return mutex;
}

StorageHooks& Slots() {
    static StorageHooks hooks;
    return hooks;
}

}  // namespace

void InstallStorageHooks(StorageHooks hooks) {
    std::lock_guard lock(SlotMutex());
    Slots() = std::move(hooks);
}

StorageHooks CurrentStorageHooks() {
    std::lock_guard lock(SlotMutex());
    // Copied while the lock is held; callers then run the hooks without it.
    return Slots();
}

}  // namespace Services::Keystore
