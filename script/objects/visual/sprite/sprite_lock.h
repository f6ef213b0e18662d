// The sprite lock: the tree lock of the main window, the first script Window whose display is
// open. Every script sprite operation that touches the tree takes it through these functions, so a
// sprite does not need to know the Window class; the Window library installs the source of the
// main window once. With no Window open no lock is taken.
#pragma once
#include <cstdint>

// What the main window offers: its tree lock taken plainly (with a time-out in ms, -1 without a
// limit) or re-entrantly for the calling thread.
class VQSSpriteTreeLock {
public:
    virtual std::int32_t LockSpriteTree(std::int32_t milliseconds) = 0;
    virtual std::int32_t UnlockSpriteTree() = 0;
    virtual std::int32_t EnterSpriteLock() = 0;
    virtual std::int32_t LeaveSpriteLock() = 0;

protected:
    ~VQSSpriteTreeLock() = default;
};

// The Window library's way to reach the main window's lock (null while none is open). The source
// must keep the window alive until the matching release (see VQSSpriteTreeLock's user below).
struct VQSSpriteLockSource {
    // The main window's lock, held so that it stays valid until ReleaseMainLock; null without one.
    VQSSpriteTreeLock* (*AcquireMainLock)();
    void (*ReleaseMainLock)(VQSSpriteTreeLock* lock);
};
void InstallSpriteLockSource(const VQSSpriteLockSource* source);

// The sprite lock's results without a window.
inline constexpr std::int32_t kNoSpriteWindow = 4;

// VQSSprite::LockSprites and UnlockSprites: the plain tree lock of the main window; 4 without one.
std::int32_t LockMainSpriteTree(std::int32_t milliseconds);
std::int32_t UnlockMainSpriteTree();

// Holds the main window's lock for a scope: re-entrantly (the members' usual lock) or plainly
// without a time-out (the members and operations that wait for the window's paint). Nothing is
// taken while no window is open.
class VQSSpriteLockScope {
public:
    enum Kind { kReentrant, kTree };
    explicit VQSSpriteLockScope(Kind kind = kReentrant);
    ~VQSSpriteLockScope();
    VQSSpriteLockScope(const VQSSpriteLockScope&) = delete;
    VQSSpriteLockScope& operator=(const VQSSpriteLockScope&) = delete;

private:
    Kind kind_;
    VQSSpriteTreeLock* lock_;
    bool held_ = false;
};
