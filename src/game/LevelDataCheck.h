#pragma once

#include "game/LevelData.h"
#include "game/LevelDataLoader.h"

#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class Resources;
}

/// One thing wrong with a level file: the file, the field (empty for the file as a whole) and what is
/// wrong, as the loader's messages name them.
struct LevelProblem {
    std::string file;
    std::string field;
    std::string problem;

    /// "Levels/03-desk.json: cameras.finished.position: stands outside the room's walls".
    std::string Message() const;
};

/// The rules a level must keep beyond its file's format, judged on the level as built at rest (the
/// human in its pose, the props where the file puts them), without playing it:
/// - the punching hand's path ends at the bite spot (within kPathEndTolerance);
/// - every camera (the flying one where it starts, behind the mosquito) stands inside the room's
///   walls, and sees the human: the fixed ones their target, the flying one at least one body part
///   within its view, none hidden behind an opaque prop;
/// - the bite spot lies on bare skin, not on clothes or hair;
/// - the mosquito starts inside the room.
/// "Inside the room" is a point clear of every solid prop with a solid prop hit by a ray from it in
/// each of the four horizontal directions and straight down: walls around it and a floor under it.
///
/// The game's loading (LevelDataLoader::Load) refuses a level that breaks a rule with the first
/// problem; a designer's tool lists them all.
///
/// Apart from those rules, CheckLooks finds what spoils the picture without stopping play: two boxes
/// of different colours, turned alike, whose faces, looking the same way, lie on one plane (within
/// kFlickerDistance) where they overlap, on the side where a camera inside the room stands and not
/// covered by a third prop: the depth buffer cannot tell them apart, and they flicker through each
/// other in slivers. Rounded edges count from where the face is flat.
class LevelDataCheck {
public:
    /// How far the punch's last waypoint may lie from the bite spot on the skin, in metres.
    static constexpr float kPathEndTolerance = 0.05f;
    /// Faces closer than this, in metres, count as lying on one plane.
    static constexpr float kFlickerDistance = 0.001f;

    /// The broken rules of a level read from its file (LevelDataLoader::Parse); none when it is good.
    static std::vector<LevelProblem> CheckLevel(const LevelData& level);

    /// The flaws of a level's picture (see the class note); none when it draws cleanly.
    static std::vector<LevelProblem> CheckLooks(const LevelData& level);

    /// Checks a whole levels folder: the list file, every file it names (present, readable, of the
    /// format), the rules of each level and its looks. The problems in list order; none when every level is
    /// good.
    static std::vector<LevelProblem> CheckLevels(Engine::Resources& resources,
                                                 std::string_view listFile = LevelDataLoader::kListFile);

    /// The bite spot's point on the skin in the level's space, the human at rest in its pose.
    static Engine::Vector3 BiteSpotPosition(const LevelData& level);
    /// Where the flying camera stands as the level opens: the offset in the mosquito's start heading.
    static Engine::Vector3 FlyingCameraStart(const LevelData& level);
    /// Whether `point` lies inside the room the level's props make (see the class note).
    static bool InsideRoom(const std::vector<LevelData::Prop>& props, const Engine::Vector3& point);
};
