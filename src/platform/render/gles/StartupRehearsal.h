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
/// The work comes in parts that threads run side by side, each on a context of its own; each scene part
/// also presents its frame (the present pass comes with every frame), so the longest part is one scene
/// pass and the present pass.
enum class RehearsalPart {
    Shadows,    ///< the shadow map, of a caster out of view, and particles
    Opaque,     ///< opaque meshes, unlit by any light
    SeeThrough, ///< transparent meshes
    Ui,         ///< the UI pass alone: pictures and a text
    /// The skin program bending a skinned mesh, when the settings ask the renderer to prepare
    /// skinning (a part of its own: with the UI it made the longest part, which a cold start waits for).
    Skinning,
};
inline constexpr std::array<RehearsalPart, 5> kRehearsalParts{RehearsalPart::Shadows, RehearsalPart::Opaque,
                                                              RehearsalPart::SeeThrough, RehearsalPart::Ui,
                                                              RehearsalPart::Skinning};

std::string_view RehearsalPartName(RehearsalPart part);

/// Draws `part` with `settings` (the game renderer's: its fonts above all) into the calling thread's
/// current GL ES context, and waits until the GL has done it. Leaves nothing behind in the context.
/// An error says what could not be built (a program's compiler log, for one), or that the part did not
/// draw with the pass it stands for (the renderer has changed under it).
Result<void> Rehearse(RehearsalPart part, const GlesRendererSettings& settings);

} // namespace Engine::Gles
