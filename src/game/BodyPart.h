#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

/// The body parts of the human ragdoll, each one rigid body. Every part but the hips hangs from its
/// parent part by one joint, named after the part (the "leftLowerArm" joint is the elbow).
enum class BodyPart {
    Hips,
    Chest,
    Neck,
    Head,
    LeftUpperArm,
    LeftLowerArm,
    LeftHand,
    RightUpperArm,
    RightLowerArm,
    RightHand,
    LeftThigh,
    LeftShin,
    RightThigh,
    RightShin,
};

inline constexpr std::size_t kBodyPartCount = 14;

namespace BodyParts {

inline constexpr std::array<std::string_view, kBodyPartCount> kNames = {
    "hips",          "chest",         "neck",      "head",      "leftUpperArm", "leftLowerArm", "leftHand",
    "rightUpperArm", "rightLowerArm", "rightHand", "leftThigh", "leftShin",     "rightThigh",   "rightShin",
};

inline constexpr std::size_t Index(BodyPart part) {
    return static_cast<std::size_t>(part);
}

/// The part's name as level files write it ("leftHand").
inline constexpr std::string_view Name(BodyPart part) {
    return kNames[Index(part)];
}

/// The part of that name (exact spelling), or none.
inline std::optional<BodyPart> Find(std::string_view name) {
    for (std::size_t i = 0; i < kBodyPartCount; ++i) {
        if (kNames[i] == name) {
            return static_cast<BodyPart>(i);
        }
    }
    return std::nullopt;
}

/// The part this one hangs from; none for the hips, the root of the ragdoll.
inline constexpr std::optional<BodyPart> Parent(BodyPart part) {
    switch (part) {
    case BodyPart::Hips:
        return std::nullopt;
    case BodyPart::Chest:
    case BodyPart::LeftThigh:
    case BodyPart::RightThigh:
        return BodyPart::Hips;
    case BodyPart::Neck:
    case BodyPart::LeftUpperArm:
    case BodyPart::RightUpperArm:
        return BodyPart::Chest;
    case BodyPart::Head:
        return BodyPart::Neck;
    case BodyPart::LeftLowerArm:
        return BodyPart::LeftUpperArm;
    case BodyPart::LeftHand:
        return BodyPart::LeftLowerArm;
    case BodyPart::RightLowerArm:
        return BodyPart::RightUpperArm;
    case BodyPart::RightHand:
        return BodyPart::RightLowerArm;
    case BodyPart::LeftShin:
        return BodyPart::LeftThigh;
    case BodyPart::RightShin:
        return BodyPart::RightThigh;
    }
    return std::nullopt;
}

inline constexpr bool IsHand(BodyPart part) {
    return part == BodyPart::LeftHand || part == BodyPart::RightHand;
}

} // namespace BodyParts
