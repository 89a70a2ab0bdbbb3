// The off-screen ("egl") back end's choice of Mesa interface, for tests and
// benchmarks that want one of them in particular.
#pragma once

#include <memory>

#include "platform/video/video.h"

enum class OffscreenKind {
    Auto,    // surfaceless EGL, else OSMesa
    Egl,     // surfaceless EGL with a pbuffer only
    OsMesa,  // OSMesa only
};

// An "egl" back end, not yet open, that uses the given interface.
std::unique_ptr<IVideo> Video_CreateOffscreen(OffscreenKind kind);
// Which interface an open "egl" back end uses (Auto when closed or another
// kind of back end).
OffscreenKind Video_OffscreenKind(const IVideo& video);
// The one screen of an "egl" back end (by default the window's size when it
// opened), for tests that play a larger or smaller screen; nothing for
// another kind of back end or a size that is not positive.
void Video_SetOffscreenScreen(IVideo* video, int32_t width, int32_t height);
