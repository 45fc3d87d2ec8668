#pragma once

#include "platform/core/Result.h"
#include "platform/render/gles/GlesRenderer.h"

#include <array>
#include <string_view>

namespace Engine::Gles {

/// A software GL (Mesa's llvmpipe) turns a program into machine code only when it is first drawn with,
/// once for each combination of target formats, blending, depth test and vertex layout, and that took
/// most of a cold start's first frame. A rehearsal draws what a game's first frame draws, in small, with
/// a runtime and renderer of its own on another thread's context, so that the driver builds that code
/// there and keeps it in its shader cache, where the game's own first frame then finds it. It changes no
/// pixel of the game's frames: they are drawn by the game's own renderer as before.
///
/// The work comes in parts that threads run side by side, each on a context of its own.
enum class RehearsalPart {
    Skinning, ///< the skin program bending a skinned mesh
    Solid,    ///< shadow map and opaque meshes, then the present pass
    SeeThrough, ///< transparent meshes and particles, then the present pass
    Ui,       ///< the UI pass: a picture and a text
};
inline constexpr std::array<RehearsalPart, 4> kRehearsalParts{RehearsalPart::Skinning, RehearsalPart::Solid,
                                                             RehearsalPart::SeeThrough, RehearsalPart::Ui};

std::string_view RehearsalPartName(RehearsalPart part);

/// Draws `part` with `settings` (the game renderer's: its fonts above all) into the calling thread's
/// current GL ES context, and waits until the GL has done it. Leaves nothing behind in the context.
/// An error says what could not be built (a program's compiler log, for one).
Result<void> Rehearse(RehearsalPart part, const GlesRendererSettings& settings);

} // namespace Engine::Gles
