/*
 * Turns the JSON text of level files and of the list that names them into LevelData records, or
 * into one error message that names the file and the bad field. Control runs from ReadText through
 * ParseJson to ReadLevel, whose nested readers each take a JSON value and its dotted path, so that
 * a failure deep inside can say where it happened. The first bad value throws a FieldError, which
 * leaves the readers at once and becomes a returned error in Parse or ParseList. Load adds the
 * rules of LevelDataCheck to a parsed level, and LoadAll repeats that for a list, setting refused
 * levels aside. No state is kept between calls.
 */
#include "game/LevelDataLoader.h"

#include "game/LevelDataCheck.h"
#include "platform/core/Resources.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <utility>

namespace {

using Json = nlohmann::json;

// Thrown inside the parse only, to leave the nested readers at the first bad value; Parse turns it
// into the returned error.
struct FieldError {
    // Dotted path from the root, such as "cameras.bite.position" or "surroundings[3].size[0]".
    // Empty when the root value itself is wrong; Refused then leaves the field out of the message.
    std::string field;
    std::string problem;
};

// Marked noreturn because readers such as Shape and Marker end with this call and have no return
// after it. It must run under the try of Parse or ParseList, the two places that catch FieldError.
[[noreturn]] void Fail(std::string field, std::string problem) {
    throw FieldError{std::move(field), std::move(problem)};
}

// An empty path stands for the root, whose keys get no leading dot: "" and "human" give "human",
// then "human" and "pose" give "human.pose".
std::string Child(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

// The index counts from 0 as in JSON, so the third prop is "surroundings[2]".
std::string Element(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

std::string Found(const Json& value) {
    return std::string(value.type_name());
}

// An object whose keys are all among `allowed`.
const Json& Object(const Json& value, const std::string& path,
                   std::initializer_list<std::string_view> allowed) {
    // The type test comes first because the loop below needs an object: items() also walks arrays,
    // with their indexes as keys.
    if (!value.is_object()) {
        Fail(path, "expected an object, found " + Found(value));
    }
    for (const auto& [key, member] : value.items()) {
        bool known = false;
        for (std::string_view name : allowed) {
            // An unknown key is refused before the caller asks for its required ones. A bite
            // camera with "postion" is therefore reported as "cameras.bite.postion: unknown field"
            // and not as a missing "position".
            known = known || key == name;
        }
        if (!known) {
            Fail(Child(path, key), "unknown field");
        }
    }
    // Hands back the same reference, so a caller can check and bind in one expression. It points
    // into the parsed tree and is valid as long as that tree lives.
    return value;
}

// Null means the key is absent. A key that is present with the JSON value null gives a real
// pointer, so its reader refuses it ("expected a number, found null") instead of falling back to
// the default.
const Json* Optional(const Json& object, std::string_view key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

const Json& Required(const Json& object, const std::string& path, std::string_view key) {
    const Json* found = Optional(object, key);
    if (!found) {
        Fail(Child(path, key), "missing field");
    }
    return *found;
}

float Number(const Json& value, const std::string& path) {
    if (!value.is_number()) {
        Fail(path, "expected a number, found " + Found(value));
    }
    const double number = value.get<double>();
    const auto narrowed = static_cast<float>(number);
    // Both widths are tested because a number can fit a double and still not a float: 1e39 is
    // finite as read but lies beyond a float's largest value, about 3.4e38. Readers that build on
    // this one can rely on a finite result.
    if (!std::isfinite(number) || !std::isfinite(narrowed)) {
        Fail(path, "not a finite number");
    }
    return narrowed;
}

float Positive(const Json& value, const std::string& path) {
    const float number = Number(value, path);
    // The test is on the narrowed float, not on the number as written: 1e-50 is above 0 in the
    // file but becomes 0 as a float and is refused.
    if (!(number > 0.f)) {
        Fail(path, "must be greater than 0");
    }
    return number;
}

float Between(const Json& value, const std::string& path, float min, float max) {
    const float number = Number(value, path);
    // Both ends are accepted: with 0 and 1, the values 0 and 1 themselves pass. No NaN can slip
    // through the comparisons, since Number has refused it.
    if (number < min || number > max) {
        Fail(path, fmt::format("must be between {} and {}", min, max));
    }
    return number;
}

int Integer(const Json& value, const std::string& path, long long min, long long max) {
    // The JSON library tells whole numbers from fractions by how they are written, so 5.0 is
    // refused like 5.5. The message shows the number itself, because its type name would read
    // "expected a whole number, found number".
    if (!value.is_number_integer()) {
        Fail(path, "expected a whole number, found " + (value.is_number() ? value.dump() : Found(value)));
    }
    // The parser stores non-negative whole numbers as unsigned 64-bit, and reading a huge one as
    // signed would wrap it to a negative. Capping first keeps it large: 18446744073709551615
    // becomes 9223372036854775807 and fails the range test below.
    const long long number = value.is_number_unsigned()
                                 ? static_cast<long long>(std::min<std::uint64_t>(
                                       value.get<std::uint64_t>(), std::numeric_limits<long long>::max()))
                                 : value.get<long long>();
    if (number < min || number > max) {
        Fail(path, "must be between " + std::to_string(min) + " and " + std::to_string(max));
    }
    // The cast loses nothing as long as callers pass bounds that fit an int, as ReadJoint and
    // Priority do.
    return static_cast<int>(number);
}

std::string Text(const Json& value, const std::string& path) {
    if (!value.is_string()) {
        Fail(path, "expected a text, found " + Found(value));
    }
    return value.get<std::string>();
}

bool Boolean(const Json& value, const std::string& path) {
    if (!value.is_boolean()) {
        Fail(path, "expected true or false, found " + Found(value));
    }
    return value.get<bool>();
}

const Json& Array(const Json& value, const std::string& path) {
    if (!value.is_array()) {
        Fail(path, "expected an array, found " + Found(value));
    }
    return value;
}

Engine::Vector3 Vector(const Json& value, const std::string& path) {
    Array(value, path);
    // The count is tested before any element is read, because indexing a constant JSON array past
    // its end is undefined.
    if (value.size() != 3) {
        Fail(path, "expected 3 numbers, found " + std::to_string(value.size()));
    }
    return {Number(value[0], Element(path, 0)), Number(value[1], Element(path, 1)),
            Number(value[2], Element(path, 2))};
}

Engine::Vector3 PositiveVector(const Json& value, const std::string& path) {
    const Engine::Vector3 vector = Vector(value, path);
    for (int i = 0; i < 3; ++i) {
        // Names the single component at fault: a size of [1, 0, 2] is reported at "size[1]".
        if (!(vector[i] > 0.f)) {
            Fail(Element(path, static_cast<std::size_t>(i)), "must be greater than 0");
        }
    }
    return vector;
}

Engine::Color Colour(const Json& value, const std::string& path) {
    Array(value, path);
    if (value.size() != 3 && value.size() != 4) {
        Fail(path, "expected 3 or 4 numbers (r, g, b, a), found " + std::to_string(value.size()));
    }
    // Starting from 1 makes a colour of three numbers opaque: [0.5, 0.2, 0.1] keeps the fourth
    // channel at 1.
    float channels[4] = {1.f, 1.f, 1.f, 1.f};
    for (std::size_t i = 0; i < value.size(); ++i) {
        channels[i] = Between(value[i], Element(path, i), 0.f, 1.f);
    }
    return {channels[0], channels[1], channels[2], channels[3]};
}

BodyPart Part(const Json& value, const std::string& path) {
    const std::string name = Text(value, path);
    // The name is looked up by BodyParts::Find, and an unknown one is refused here, so callers get
    // a real part and need no check of their own.
    const std::optional<BodyPart> part = BodyParts::Find(name);
    if (!part) {
        Fail(path, "no body part named '" + name + "'");
    }
    return *part;
}

Engine::PrimitiveType Shape(const Json& value, const std::string& path) {
    const std::string name = Text(value, path);
    static constexpr std::pair<std::string_view, Engine::PrimitiveType> kShapes[] = {
        {"box", Engine::PrimitiveType::Cube},        {"sphere", Engine::PrimitiveType::Sphere},
        {"capsule", Engine::PrimitiveType::Capsule}, {"cylinder", Engine::PrimitiveType::Cylinder},
        {"plane", Engine::PrimitiveType::Plane},
    };
    // Names are compared exactly, so "Box" is refused. A new shape needs an entry in the table and
    // its name in the message below.
    for (const auto& [shapeName, shape] : kShapes) {
        if (shapeName == name) {
            return shape;
        }
    }
    Fail(path, "unknown shape '" + name + "' (box, sphere, capsule, cylinder, plane)");
}

// Optional members: each reader leaves the default in place when the key is absent.
template <class Read, class T>
void Take(const Json& object, const std::string& path, std::string_view key, T& out, Read read) {
    // The reader gets the full path of the member and its result replaces `out`. If it throws,
    // `out` keeps its old value, but the whole record is dropped then anyway.
    if (const Json* value = Optional(object, key)) {
        out = read(*value, Child(path, key));
    }
}

// `joint` comes in by value holding the fallback, and the keys present overwrite it one by one. A
// joint that sets one of the two keys thus inherits the other.
LevelData::Joint ReadJoint(const Json& value, const std::string& path, LevelData::Joint joint) {
    Object(value, path, {"HP", "ignoreDamageThreshould"});
    if (const Json* hp = Optional(value, "HP")) {
        joint.HP = Integer(*hp, Child(path, "HP"), std::numeric_limits<std::int32_t>::min(),
                           std::numeric_limits<std::int32_t>::max());
    }
    if (const Json* threshold = Optional(value, "ignoreDamageThreshould")) {
        joint.ignoreDamageThreshould = Number(*threshold, Child(path, "ignoreDamageThreshould"));
        if (joint.ignoreDamageThreshould < 0.f) {
            Fail(Child(path, "ignoreDamageThreshould"), "must be 0 or more");
        }
    }
    return joint;
}

void ReadJoints(const Json& value, const std::string& path, LevelData::Human& human) {
    // Object() is not used here because the keys are body part names, which are looked up one by
    // one below.
    if (!value.is_object()) {
        Fail(path, "expected an object, found " + Found(value));
    }
    LevelData::Joint fallback;
    // The defaults are read ahead of the loop, so where "default" stands in the file makes no
    // difference. With a default HP of 50, a neck that sets just ignoreDamageThreshould still gets
    // HP 50.
    if (const Json* defaults = Optional(value, "default")) {
        fallback = ReadJoint(*defaults, Child(path, "default"), fallback);
    }
    // Must come before the loop: filling afterwards would wipe out the joints set there. Without a
    // "joints" object this function is not called, and the record's own defaults stay.
    human.joints.fill(fallback);
    for (const auto& [key, member] : value.items()) {
        if (key == "default") {
            continue;
        }
        const std::string field = Child(path, key);
        const std::optional<BodyPart> part = BodyParts::Find(key);
        if (!part) {
            Fail(field, "no body part named '" + key + "'");
        }
        // A joint ties a part to its parent, so a part without one has nothing to configure.
        if (!BodyParts::Parent(*part)) {
            Fail(field, "the hips are the root of the body and have no joint");
        }
        human.joints[BodyParts::Index(*part)] = ReadJoint(member, field, fallback);
    }
}

LevelData::Human ReadHuman(const Json& value, const std::string& path) {
    Object(value, path, {"position", "rotation", "pose", "joints", "shirt", "trousers", "hair"});
    LevelData::Human human;
    human.position = Vector(Required(value, path, "position"), Child(path, "position"));
    human.rotation = Vector(Required(value, path, "rotation"), Child(path, "rotation"));
    if (const Json* pose = Optional(value, "pose")) {
        const std::string posePath = Child(path, "pose");
        if (!pose->is_object()) {
            Fail(posePath, "expected an object, found " + Found(*pose));
        }
        for (const auto& [key, member] : pose->items()) {
            const std::optional<BodyPart> part = BodyParts::Find(key);
            if (!part) {
                Fail(Child(posePath, key), "no body part named '" + key + "'");
            }
            // Parts the pose does not mention keep the rotation a new Human record gives them.
            human.pose[BodyParts::Index(*part)] = Vector(member, Child(posePath, key));
        }
    }
    if (const Json* joints = Optional(value, "joints")) {
        ReadJoints(*joints, Child(path, "joints"), human);
    }
    Take(value, path, "shirt", human.shirt, Colour);
    Take(value, path, "trousers", human.trousers, Colour);
    Take(value, path, "hair", human.hair, Colour);
    return human;
}

LevelData::BiteSpot ReadBiteSpot(const Json& value, const std::string& path) {
    Object(value, path, {"part", "along", "around", "radius"});
    LevelData::BiteSpot spot;
    spot.part = Part(Required(value, path, "part"), Child(path, "part"));
    spot.along = Between(Required(value, path, "along"), Child(path, "along"), 0.f, 1.f);
    // Any finite angle is accepted, without wrapping to a range, unlike `along`, which is held to
    // 0…1.
    spot.around = Number(Required(value, path, "around"), Child(path, "around"));
    Take(value, path, "radius", spot.radius, Positive);
    return spot;
}

LevelData::Mosquito ReadMosquito(const Json& value, const std::string& path) {
    Object(value, path, {"position", "rotation", "moveSpeed", "rotationSpeed", "altitudeSpeed"});
    LevelData::Mosquito mosquito;
    mosquito.position = Vector(Required(value, path, "position"), Child(path, "position"));
    mosquito.rotation = Vector(Required(value, path, "rotation"), Child(path, "rotation"));
    Take(value, path, "moveSpeed", mosquito.moveSpeed, Positive);
    Take(value, path, "rotationSpeed", mosquito.rotationSpeed, Positive);
    Take(value, path, "altitudeSpeed", mosquito.altitudeSpeed, Positive);
    return mosquito;
}

LevelData::Puncher ReadPuncher(const Json& value, const std::string& path) {
    Object(value, path, {"hand", "path"});
    LevelData::Puncher puncher;
    const std::string handPath = Child(path, "hand");
    puncher.hand = Part(Required(value, path, "hand"), handPath);
    // Part accepts any body part, so the narrower demand for a hand needs its own test.
    if (!BodyParts::IsHand(puncher.hand)) {
        Fail(handPath,
             "'" + std::string(BodyParts::Name(puncher.hand)) + "' is not a hand (leftHand or rightHand)");
    }
    const std::string pointsPath = Child(path, "path");
    const Json& points = Array(Required(value, path, "path"), pointsPath);
    // Tested before the points are read, so an overlong path costs no conversion. Exactly
    // kMaxPathPoints waypoints pass, and so does an empty path.
    if (points.size() > LevelDataLoader::kMaxPathPoints) {
        Fail(pointsPath, fmt::format("{} waypoints; a punch has at most {}", points.size(),
                                     LevelDataLoader::kMaxPathPoints));
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        puncher.path.push_back(Vector(points[i], Element(pointsPath, i)));
    }
    return puncher;
}

float FieldOfView(const Json& value, const std::string& path) {
    const float degrees = Number(value, path);
    // Both ends are excluded since a perspective view scales with the tangent of half the angle,
    // which is 0 at 0 degrees and has no value at 180.
    if (!(degrees > 0.f && degrees < 180.f)) {
        Fail(path, "must be between 0 and 180 (exclusive)");
    }
    return degrees;
}

int Priority(const Json& value, const std::string& path) {
    return Integer(value, path, -1000000, 1000000);
}

// Writes straight into the level because the three cameras are separate members of it. All three
// must be present; within each, the position or offset is required and the rest keeps its
// defaults.
void ReadCameras(const Json& value, const std::string& path, LevelData& level) {
    Object(value, path, {"flying", "bite", "finished"});
    {
        const std::string at = Child(path, "flying");
        const Json& flying =
            Object(Required(value, path, "flying"), at, {"offset", "fieldOfView", "priority"});
        level.flyingCamera.offset = Vector(Required(flying, at, "offset"), Child(at, "offset"));
        Take(flying, at, "fieldOfView", level.flyingCamera.fieldOfView, FieldOfView);
        Take(flying, at, "priority", level.flyingCamera.priority, Priority);
    }
    {
        const std::string at = Child(path, "bite");
        const Json& bite = Object(Required(value, path, "bite"), at, {"position", "fieldOfView", "priority"});
        level.biteCamera.position = Vector(Required(bite, at, "position"), Child(at, "position"));
        Take(bite, at, "fieldOfView", level.biteCamera.fieldOfView, FieldOfView);
        Take(bite, at, "priority", level.biteCamera.priority, Priority);
    }
    {
        const std::string at = Child(path, "finished");
        const Json& finished =
            Object(Required(value, path, "finished"), at, {"position", "lookAt", "fieldOfView", "priority"});
        level.finishedCamera.position = Vector(Required(finished, at, "position"), Child(at, "position"));
        // Just the finished camera takes a part to look at; a "lookAt" on either of the others is
        // refused as an unknown field.
        Take(finished, at, "lookAt", level.finishedCamera.lookAt, Part);
        Take(finished, at, "fieldOfView", level.finishedCamera.fieldOfView, FieldOfView);
        Take(finished, at, "priority", level.finishedCamera.priority, Priority);
    }
}

LevelData::Prop::Marker Marker(const Json& value, const std::string& path) {
    const std::string name = Text(value, path);
    if (name == "goal") {
        return LevelData::Prop::Marker::Goal;
    }
    if (name == "deathTrigger") {
        return LevelData::Prop::Marker::DeathTrigger;
    }
    Fail(path, "unknown marker '" + name + "' (goal, deathTrigger)");
}

// The rounding of a prop's edges: for boxes only, and no more than half the shortest edge, where the
// rounded sides meet.
float Rounding(const Json& object, const std::string& path, const LevelData::Prop& prop) {
    // `prop` must already hold its shape and size, as the checks below depend on both.
    const Json* value = Optional(object, "round");
    if (!value) {
        return 0.f;
    }
    const std::string field = Child(path, "round");
    const float round = Number(*value, field);
    if (round < 0.f) {
        Fail(field, "must be 0 or more");
    }
    // An explicit 0 is accepted on any shape, as it asks for no rounding.
    if (round > 0.f && prop.shape != Engine::PrimitiveType::Cube) {
        Fail(field, "only a box has edges to round");
    }
    // The shortest edge sets the limit for the whole box: a size of [1, 0.5, 2] allows a rounding
    // of at most 0.25.
    const float shortest = std::min({prop.size.x, prop.size.y, prop.size.z});
    if (round > shortest * 0.5f) {
        Fail(field, fmt::format("must be at most half the box's shortest edge ({})", shortest * 0.5f));
    }
    return round;
}

LevelData::Prop ReadProp(const Json& value, const std::string& path) {
    Object(value, path,
           {"name", "shape", "position", "rotation", "size", "color", "round", "solid", "shadows", "marker"});
    LevelData::Prop prop;
    prop.name = Text(Required(value, path, "name"), Child(path, "name"));
    if (prop.name.empty()) {
        Fail(Child(path, "name"), "must not be empty");
    }
    prop.shape = Shape(Required(value, path, "shape"), Child(path, "shape"));
    prop.position = Vector(Required(value, path, "position"), Child(path, "position"));
    prop.size = PositiveVector(Required(value, path, "size"), Child(path, "size"));
    Take(value, path, "rotation", prop.rotation, Vector);
    Take(value, path, "color", prop.color, Colour);
    // Has to follow the shape and size above, which Rounding reads from the half-filled prop.
    prop.round = Rounding(value, path, prop);
    Take(value, path, "solid", prop.solid, Boolean);
    Take(value, path, "shadows", prop.shadows, Boolean);
    Take(value, path, "marker", prop.marker, Marker);
    return prop;
}

LevelData::Light ReadLight(const Json& value, const std::string& path) {
    Object(value, path, {"rotation", "color", "intensity", "ambient"});
    LevelData::Light light;
    Take(value, path, "rotation", light.rotation, Vector);
    Take(value, path, "color", light.color, Colour);
    // Positive refuses 0, so a light cannot be switched off through its intensity.
    Take(value, path, "intensity", light.intensity, Positive);
    Take(value, path, "ambient", light.ambient, Colour);
    return light;
}

LevelData ReadLevel(const Json& root) {
    // The root has the empty path, so its members are named without a prefix. The sections are
    // then read in a fixed order, and with several mistakes in a file the one reported is the
    // first in this order, not the first in the text.
    Object(root, "",
           {"name", "human", "biteSpot", "mosquito", "puncher", "cameras", "surroundings", "light"});
    LevelData level;
    level.name = Text(Required(root, "", "name"), "name");
    if (level.name.empty()) {
        Fail("name", "must not be empty");
    }
    level.human = ReadHuman(Required(root, "", "human"), "human");
    level.biteSpot = ReadBiteSpot(Required(root, "", "biteSpot"), "biteSpot");
    level.mosquito = ReadMosquito(Required(root, "", "mosquito"), "mosquito");
    level.puncher = ReadPuncher(Required(root, "", "puncher"), "puncher");
    ReadCameras(Required(root, "", "cameras"), "cameras", level);
    const Json& props = Array(Required(root, "", "surroundings"), "surroundings");
    // Every prop becomes a scene object (most with a collider): a runaway count would hold the game
    // for minutes while it builds them.
    if (props.size() > LevelDataLoader::kMaxProps) {
        Fail("surroundings",
             fmt::format("{} props; a level holds at most {}", props.size(), LevelDataLoader::kMaxProps));
    }
    for (std::size_t i = 0; i < props.size(); ++i) {
        level.surroundings.push_back(ReadProp(props[i], Element("surroundings", i)));
    }
    // Without a "light" section the level keeps the default light of LevelData.
    if (const Json* light = Optional(root, "light")) {
        level.light = ReadLight(*light, "light");
    }
    return level;
}

// The parser's own description of a syntax error, without its exception tag and position prefix:
// "[json.exception.parse_error.101] parse error at line 2, column 3: syntax error ..." gives
// "syntax error ...".
std::string SyntaxProblem(const Json::parse_error& error) {
    // Views the exception's own buffer, hence the copy into a string on return. Text without ": "
    // is passed on whole.
    std::string_view what = error.what();
    if (const std::size_t at = what.find(": "); at != std::string_view::npos) {
        what.remove_prefix(at + 2);
    }
    return std::string(what);
}

// Parses JSON text; a syntax error names the line and column where it was found, as compilers do
// ("Levels/03-desk.json:12:5: not valid JSON: ..."), so that an editor can jump there.
Engine::Result<Json> ParseJson(std::string_view file, std::string_view text) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        // `byte` counts the characters read, the bad one included; an error at the end of the text
        // points just past it.
        const auto [line, column] = LevelDataLoader::LineAndColumn(text, e.byte > 0 ? e.byte - 1 : 0);
        return Engine::Error{
            fmt::format("{}:{}:{}: not valid JSON: {}", file, line, column, SyntaxProblem(e))};
    } catch (const Json::exception&) {
        // The one other failure of the parser: a number that no double holds.
        return Engine::Error{std::string(file) + ": not valid JSON: a number is too large"};
    }
}

Engine::Error Refused(std::string_view file, const FieldError& error) {
    if (error.field.empty()) {
        return {std::string(file) + ": " + error.problem};
    }
    return {std::string(file) + ": " + error.field + ": " + error.problem};
}

// Reads a file of the folder as it is on disk now: the text is not kept in the resource cache, so that
// a file changed by the level designer is read again by the next load.
std::string ReadText(Engine::Resources& resources, std::string_view file, std::string& error) {
    const auto asset = resources.LoadText(file);
    if (!asset) {
        // The resource folder refuses (and logs) a file whose real place is outside it.
        std::error_code ignored;
        // Serves only to choose between the two messages. The overload with an error code is used
        // so that a failing lookup reads as "not there" instead of throwing.
        const bool there = std::filesystem::exists(std::filesystem::path(resources.Root()) / file, ignored);
        error =
            std::string(file) + (there ? ": cannot be read from the folder (a link that leads outside it, "
                                         "or no permission)"
                                       : ": no such file in the folder");
        return {};
    }
    // Done ahead of the size check, so that an oversized file leaves the cache too.
    resources.UnloadAsset(asset);
    if (asset->Text().size() > LevelDataLoader::kMaxFileBytes) {
        error = fmt::format("{}: {} bytes; a level file holds at most {}", file, asset->Text().size(),
                            LevelDataLoader::kMaxFileBytes);
        return {};
    }
    // An empty file returns an empty text with `error` untouched. Callers must therefore judge
    // success by `error`, not by the text; the empty text is then refused by the JSON parser.
    return std::string(asset->Text());
}

// The folder part of a file's path, with its slash: "Levels/" for "Levels/levels.json", empty for
// "levels.json".
std::string FolderOf(std::string_view file) {
    const std::size_t slash = file.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(file.substr(0, slash + 1));
}

// Why an entry of the list cannot name a level file beside the list, or none. Only plain file names
// are taken, so that no entry reaches outside the levels folder.
std::optional<std::string> EntryProblem(const Json& entry, const std::string& folder) {
    if (!entry.is_string()) {
        return "expected a text, found " + Found(entry);
    }
    const std::string name = entry.get<std::string>();
    // Backslashes are refused along with slashes because Windows takes both as separators. The
    // bare names "." and ".." contain neither and need their own tests.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos) {
        return "'" + name + "' is not a file name in " + (folder.empty() ? "the levels folder" : folder);
    }
    return std::nullopt;
}

} // namespace

std::pair<std::size_t, std::size_t> LevelDataLoader::LineAndColumn(std::string_view text,
                                                                   std::size_t offset) {
    // An offset past the end counts as the end, so the loop cannot run over the text.
    offset = std::min(offset, text.size());
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++column;
        }
    }
    return {line, column};
}

Engine::Result<LevelData> LevelDataLoader::Parse(std::string_view file, std::string_view text) {
    auto json = ParseJson(file, text);
    if (!json) {
        return json.GetError();
    }
    try {
        LevelData level = ReadLevel(*json);
        // The JSON does not hold the file's name, so it is set here, once the rest has been read.
        level.file = std::string(file);
        return level;
    } catch (const FieldError& error) {
        return Refused(file, error);
    }
}

Engine::Result<std::vector<std::string>>
LevelDataLoader::ParseList(std::string_view file, std::string_view text, std::vector<std::string>* errors) {
    auto json = ParseJson(file, text);
    if (!json) {
        return json.GetError();
    }
    const std::string folder = FolderOf(file);
    try {
        Object(*json, "", {"levels"});
        const Json& names = Array(Required(*json, "", "levels"), "levels");
        if (names.empty()) {
            Fail("levels", "the list is empty");
        }
        std::vector<std::string> files;
        // Failures inside this loop are collected instead of thrown. If every entry is bad, the
        // result is an empty list and not an error. A name listed twice is kept twice.
        for (std::size_t i = 0; i < names.size(); ++i) {
            // A bad entry costs only its own level: the others still play.
            if (const auto problem = EntryProblem(names[i], folder)) {
                // For "../x.json" as the second entry of "Levels/levels.json" the message is
                // "Levels/levels.json: levels[1]: '../x.json' is not a file name in Levels/".
                if (errors) {
                    errors->push_back(Refused(file, FieldError{Element("levels", i), *problem}).message);
                }
                continue;
            }
            files.push_back(folder + names[i].get<std::string>());
        }
        return files;
    } catch (const FieldError& error) {
        return Refused(file, error);
    }
}

Engine::Result<LevelData> LevelDataLoader::Read(Engine::Resources& resources, std::string_view file) {
    std::string error;
    const std::string text = ReadText(resources, file, error);
    if (!error.empty()) {
        return Engine::Error{error};
    }
    return Parse(file, text);
}

Engine::Result<LevelData> LevelDataLoader::Load(Engine::Resources& resources, std::string_view file) {
    auto level = Read(resources, file);
    if (!level) {
        return level;
    }
    // The rules are judged on a complete record, so they run after the format has passed; a file
    // with a format error never reaches them.
    const std::vector<LevelProblem> problems = LevelDataCheck::CheckLevel(*level);
    if (!problems.empty()) {
        // Message() already names the file and the field, so nothing is put in front of it.
        return Engine::Error{problems.front().Message()};
    }
    return level;
}

Engine::Result<std::vector<std::string>> LevelDataLoader::LoadList(Engine::Resources& resources,
                                                                   std::string_view file,
                                                                   std::vector<std::string>* errors) {
    std::string error;
    const std::string text = ReadText(resources, file, error);
    if (!error.empty()) {
        return Engine::Error{error};
    }
    return ParseList(file, text, errors);
}

Engine::Result<LevelDataLoader::Loaded> LevelDataLoader::LoadAll(Engine::Resources& resources,
                                                                 std::string_view listFile) {
    Loaded loaded;
    // Messages about bad list entries go into `loaded.errors` here, ahead of those from the level
    // files below.
    auto files = LoadList(resources, listFile, &loaded.errors);
    if (!files) {
        return files.GetError();
    }
    for (const std::string& file : *files) {
        auto level = Load(resources, file);
        if (level) {
            // Moved rather than copied, as `level` is not used again and holds the props and
            // waypoints in vectors.
            loaded.levels.push_back(std::move(*level));
        } else {
            loaded.errors.push_back(level.ErrorMessage());
        }
    }
    // Succeeds even when no level could be loaded; a caller has to look at `levels` and `errors`
    // to tell.
    return loaded;
}
