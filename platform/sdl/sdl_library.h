// SDL is loaded when a window or the sound card is first asked for, not with the program: a script
// that opens neither starts without mapping SDL and the libraries it brings with it.
#pragma once
#include <SDL2/SDL.h>

namespace platform {

// Every SDL function the backends call.
#define QURELLO_SDL_FUNCTIONS(X)          \
    X(SDL_CaptureMouse)                   \
    X(SDL_CloseAudioDevice)               \
    X(SDL_CreateColorCursor)              \
    X(SDL_CreateRGBSurfaceWithFormatFrom) \
    X(SDL_CreateRenderer)                 \
    X(SDL_CreateSystemCursor)             \
    X(SDL_CreateTexture)                  \
    X(SDL_CreateWindow)                   \
    X(SDL_DestroyRenderer)                \
    X(SDL_DestroyTexture)                 \
    X(SDL_DestroyWindow)                  \
    X(SDL_FreeCursor)                     \
    X(SDL_FreeSurface)                    \
    X(SDL_GetClipboardText)               \
    X(SDL_GetDesktopDisplayMode)          \
    X(SDL_GetDisplayBounds)               \
    X(SDL_GetDisplayMode)                 \
    X(SDL_GetDisplayUsableBounds)         \
    X(SDL_GetNumDisplayModes)             \
    X(SDL_GetNumVideoDisplays)            \
    X(SDL_GetRendererOutputSize)          \
    X(SDL_GetWindowID)                    \
    X(SDL_GetWindowPosition)              \
    X(SDL_GetWindowSize)                  \
    X(SDL_HideWindow)                     \
    X(SDL_Init)                           \
    X(SDL_InitSubSystem)                  \
    X(SDL_JoystickClose)                  \
    X(SDL_JoystickGetAxis)                \
    X(SDL_JoystickGetButton)              \
    X(SDL_JoystickGetHat)                 \
    X(SDL_JoystickInstanceID)             \
    X(SDL_JoystickNumAxes)                \
    X(SDL_JoystickNumButtons)             \
    X(SDL_JoystickNumHats)                \
    X(SDL_JoystickOpen)                   \
    X(SDL_LockAudioDevice)                \
    X(SDL_LockTexture)                    \
    X(SDL_OpenAudioDevice)                \
    X(SDL_PauseAudioDevice)               \
    X(SDL_PushEvent)                      \
    X(SDL_RaiseWindow)                    \
    X(SDL_RegisterEvents)                 \
    X(SDL_RenderClear)                    \
    X(SDL_RenderCopy)                     \
    X(SDL_RenderPresent)                  \
    X(SDL_RenderReadPixels)               \
    X(SDL_RenderSetLogicalSize)           \
    X(SDL_SetClipboardText)               \
    X(SDL_SetCursor)                      \
    X(SDL_SetHint)                        \
    X(SDL_SetRenderDrawColor)             \
    X(SDL_SetTextInputRect)               \
    X(SDL_SetWindowDisplayMode)           \
    X(SDL_SetWindowFullscreen)            \
    X(SDL_SetWindowIcon)                  \
    X(SDL_SetWindowMouseRect)             \
    X(SDL_SetWindowOpacity)               \
    X(SDL_SetWindowPosition)              \
    X(SDL_SetWindowSize)                  \
    X(SDL_SetWindowTitle)                 \
    X(SDL_ShowCursor)                     \
    X(SDL_ShowMessageBox)                 \
    X(SDL_ShowWindow)                     \
    X(SDL_StartTextInput)                 \
    X(SDL_StopTextInput)                  \
    X(SDL_UnlockAudioDevice)              \
    X(SDL_UnlockTexture)                  \
    X(SDL_WaitEvent)                      \
    X(SDL_WarpMouseGlobal)                \
    X(SDL_free)

// One function pointer for each name in the list above, the member called exactly like the SDL
// function it points to, so that a call reads Sdl().SDL_Init(...). Load fills the single instance
// and gives up at the first name it cannot resolve, so whoever gets the table from LoadSdlLibrary
// can call its members without testing them for null. A further SDL function needs no more than
// its name in the list, but a name that the installed SDL2 lacks makes the whole load fail, not
// just that one call.
struct SdlLibrary {
// The type comes from SDL's own declaration, so the compiler checks the arguments of a call
// through the table as it would those of a direct call: SDL_Init becomes decltype(&::SDL_Init)
// SDL_Init. The leading :: is needed because the member has the same name as the function and
// would otherwise hide it. decltype does not evaluate its operand, so naming the functions here
// does not make the program link against SDL.
#define QURELLO_SDL_POINTER(name) decltype(&::name) name;
    QURELLO_SDL_FUNCTIONS(QURELLO_SDL_POINTER)
#undef QURELLO_SDL_POINTER
};

// Loads SDL and its functions once; null when it cannot be loaded here.
const SdlLibrary* LoadSdlLibrary();
// The loaded functions; only after LoadSdlLibrary gave them.
const SdlLibrary& Sdl();

}  // namespace platform
