// The presentation device: puts a finished image on the screen inside a window. A presentation
// that is stretched, or that asks to wait for the vertical blank, goes through an off-screen
// surface (the caller's or the one prepared here): the image is drawn into it whole and its source
// rectangle is then shown scaled. Any other presentation, or one into a window less than half on
// the screen, shows the image directly. The device is shared by every window thread.
#pragma once
#include <cstdint>
#include <memory>

#include "foundation/image/image_buffer.h"
#include "foundation/object/object.h"
#include "platform/surface.h"
#include "platform/sync.h"
#include "platform/window.h"

// Flag of DrawImage: wait for the vertical blank (through the surface).
constexpr std::uint32_t kDrawImageWaitVerticalBlank = 0x2;

class VZRDrawImage : public TZKObject {
    TZK_DECLARE_CLASS(VZRDrawImage, TZKObject)
public:
    VZRDrawImage() = default;
    ~VZRDrawImage() override;
    VZRDrawImage(const VZRDrawImage&) = delete;
    VZRDrawImage& operator=(const VZRDrawImage&) = delete;

    // 0 always: the platform's presentation needs nothing made beforehand.
    int Initialize();
    // 0: releases the prepared surface.
    int Close();
    // A new 32-bit off-screen surface for the caller, or null for a size the platform cannot hold.
    static std::unique_ptr<platform::Surface> CreateOffscreenSurface(int width, int height);
    // 0: the prepared surface becomes one of that size (none when it cannot be made).
    int PrepareOffscreenSurface(int width, int height);
    // 0 on success (also without an image); 1 when the source rectangle (inclusive; null: the whole
    // image) holds nothing of the image or the presentation fails. The image's top-left pixel goes
    // to the client point (x, y), scaled to the size when one is given.
    int DrawImage(platform::WindowHandle window, const ImageBufferInfo* image, int x, int y,
                  const ImageSize* size, const ImageRect* sourceRect, std::uint32_t flags,
                  platform::Surface* surface);
    // 1: there is no beam position to wait for.
    int WaitScanLineWrap() { return 1; }

private:
    // Whether at least half of the window's client area lies on the screen.
    static bool IsMostlyVisible(platform::WindowHandle window);

    std::unique_ptr<platform::Surface> m_pPrepared;
    // Presentations of several window threads do not overlap on the prepared surface.
    platform::CriticalSection m_lock;
};
