#pragma once

#include "game/LevelData.h"
#include "platform/core/Result.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {
class Resources;
}

/// Reads the level files of the resource folder into checked LevelData records.
///
/// Levels/levels.json fixes the play order: `{"levels": ["01-bed.json", "02-sofa.json", ...]}`, file
/// names relative to Levels/. Each level file is one JSON object (unknown fields are refused, so a
/// misspelt name is found; fields marked optional take the defaults of LevelData):
///
///   name          text
///   human         position [x,y,z] (the hips' centre), rotation [x,y,z] (degrees; the T-pose faces
///                 +Z with +Y up), optional pose {part: [x,y,z]} (the part's rotation at its joint,
///                 relative to its parent, about the T-pose's axes), optional joints {"default" or
///                 part: {HP, ignoreDamageThreshould}}, optional shirt/trousers/hair colours
///   biteSpot      part (a body part name), along (0…1 from the part's joint to its end), around
///                 (degrees about the part's axis: 0 front, 90 the body's right side, 180 back),
///                 optional radius (of the trigger sphere, metres)
///   mosquito      position, rotation, optional moveSpeed, rotationSpeed, altitudeSpeed
///   puncher       hand ("leftHand" or "rightHand"), path [[x,y,z], ...] (waypoints, may be empty)
///   cameras       flying {offset (in the mosquito's heading: x right, y up, z forward), optional
///                 fieldOfView, priority}; bite {position, optional
///                 fieldOfView, priority} (looks at the bite spot); finished {position, optional
///                 lookAt (a part name), fieldOfView, priority}
///   surroundings  [{name, shape (box, sphere, capsule, cylinder, plane), position, size, optional
///                 rotation, color, solid, marker ("goal" or "deathTrigger": the prop carries a Goal
///                 or DeathTrigger marker)}, ...]
///   light         optional rotation, color, intensity, ambient
///
/// Body parts: hips, chest, neck, head, left/right UpperArm, LowerArm, Hand, Thigh, Shin (for
/// example "leftUpperArm"). Colours are [r,g,b] or [r,g,b,a] within 0…1. Every number must be
/// finite; sizes, radii, speeds and fields of view positive.
///
/// A bad file is refused with one message naming the file and the field:
/// "Levels/03-sofa.json: biteSpot.part: no body part named 'lefthand'". Load also applies the level
/// rules of LevelDataCheck (the punch ends at the bite spot, cameras and mosquito inside the room,
/// the spot on skin) and refuses a level that breaks one with the first such problem.
class LevelDataLoader {
public:
    static constexpr std::string_view kFolder = "Levels/";
    static constexpr std::string_view kListFile = "Levels/levels.json";
    /// Sane bounds of a level: beyond them a file is refused before anything is built from it (a
    /// runaway count would hold the game while it builds the objects).
    static constexpr std::size_t kMaxFileBytes = 1 << 20;
    static constexpr std::size_t kMaxProps = 512;
    static constexpr std::size_t kMaxPathPoints = 64;

    /// Where byte `offset` (from 0) of `text` lies as an editor shows it: line and column from 1, the
    /// column counted in characters (UTF-8 sequences). How messages place a problem in a file.
    static std::pair<std::size_t, std::size_t> LineAndColumn(std::string_view text, std::size_t offset);

    /// Parses a level file's text; `file` is how messages name it. A syntax error names the line and
    /// column: "Levels/03-desk.json:12:5: not valid JSON: syntax error ...".
    static Engine::Result<LevelData> Parse(std::string_view file, std::string_view text);
    /// Parses the list file's text into the level files it names, beside the list (paths with the
    /// list's folder: "Levels/01-bed.json" for "Levels/levels.json"). An entry that is not a plain file
    /// name ("", "..", "../x.json", "a/b.json") is left out, its message added to `errors` when given;
    /// the list is an error only when it cannot be read as a whole (bad JSON, wrong shape, empty).
    static Engine::Result<std::vector<std::string>> ParseList(std::string_view file, std::string_view text,
                                                              std::vector<std::string>* errors = nullptr);

    /// Reads and parses a level file from the resource folder ("Levels/01-bed.json") as it is on disk
    /// now (the text is not cached, so a changed file is read again), format only; a missing file is
    /// an error.
    static Engine::Result<LevelData> Read(Engine::Resources& resources, std::string_view file);
    /// Read, then the level rules of LevelDataCheck: what the game plays.
    static Engine::Result<LevelData> Load(Engine::Resources& resources, std::string_view file);
    static Engine::Result<std::vector<std::string>> LoadList(Engine::Resources& resources,
                                                             std::string_view file = kListFile,
                                                             std::vector<std::string>* errors = nullptr);

    /// The levels of a list, in order; a list entry or a level file that is refused is left out and its
    /// message added to `errors`. A list that cannot be read is an error of its own.
    struct Loaded {
        std::vector<LevelData> levels;
        std::vector<std::string> errors;
    };
    static Engine::Result<Loaded> LoadAll(Engine::Resources& resources,
                                          std::string_view listFile = kListFile);
};
