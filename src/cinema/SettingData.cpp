/*
 * Turns a JSON settings asset into a SettingData, starting from the defaults and overwriting just
 * the members the asset holds. A local reader looks up each member, checks its type and converts
 * it. A problem does not stop the reading: the first one is remembered and decides the outcome
 * after the last member, so the caller gets either the whole settings or an error, not a
 * half-filled result.
 */
#include "cinema/SettingData.h"

#include "platform/core/Resources.h"

#include <nlohmann/json.hpp>

#include <string>

namespace Cinema {
namespace {

using Json = nlohmann::json;

/// Reads the members of one asset, collecting the first error.
class Reader {
public:
    Reader(const Engine::SettingsAsset& asset, Engine::Resources& resources)
        : data(asset.Data())
        , assetName(asset.Name())
        , resources(resources) {}

    template <class T> void Number(const char* member, T& out) {
        const Json* value = Find(member);
        if (!value) {
            return;
        }
        // An integral T refuses a number written with a fraction, even 2.0, instead of truncating
        // it; a float member takes 2 as well as 2.5.
        if (!value->is_number() || (std::is_integral_v<T> && !value->is_number_integer())) {
            Fail(member, std::is_integral_v<T> ? "an integer" : "a number");
            return;
        }
        out = value->get<T>();
    }

    void Bool(const char* member, bool& out) {
        if (const Json* value = Find(member)) {
            if (!value->is_boolean()) {
                Fail(member, "true or false");
                return;
            }
            out = value->get<bool>();
        }
    }

    void Sprite(const char* member, std::shared_ptr<const Engine::Sprite>& out) {
        const Json* value = Find(member);
        // An explicit null counts as missing here, whereas Number and Bool report it as a wrong
        // type.
        if (!value || value->is_null()) {
            return;
        }
        if (!value->is_string()) {
            Fail(member, "a resource path");
            return;
        }
        const std::string path = value->get<std::string>();
        if (path.empty()) {
            return;
        }
        // This overwrites the sprite even when loading fails; the error recorded next makes
        // FromAsset discard the settings anyway.
        out = resources.LoadSprite(path);
        if (!out) {
            Fail(member, "the path of an image in the resource folder (\"" + path + "\" is none)");
        }
    }

    /// An array of exactly `count` numbers.
    bool Floats(const char* member, float* out, std::size_t count, const char* expected) {
        const Json* value = Find(member);
        if (!value) {
            return false;
        }
        if (!value->is_array() || value->size() != count) {
            Fail(member, expected);
            return false;
        }
        // Elements go to the output as they pass, so a failure can leave it partly written: [0.2,
        // "x"] stores 0.2 and returns false. Use the array only after true.
        for (std::size_t i = 0; i < count; ++i) {
            if (!(*value)[i].is_number()) {
                Fail(member, expected);
                return false;
            }
            out[i] = (*value)[i].get<float>();
        }
        return true;
    }

    const std::string& Error() const { return error; }

private:
    // The pointer refers into the asset's data. If that JSON is not an object, find gives end and
    // each member counts as missing.
    const Json* Find(const char* member) const {
        const auto it = data.find(member);
        return it == data.end() ? nullptr : &*it;
    }

    void Fail(const char* member, const std::string& expected) {
        // Keeps the first error only: if smooth and scale are both wrong, smooth is reported
        // because it is read first.
        if (error.empty()) {
            error = "settings asset " + assetName + ": " + member + " must be " + expected;
        }
    }

    const Json& data;
    std::string assetName;
    Engine::Resources& resources;
    std::string error;
};

} // namespace

Engine::Result<SettingData> SettingData::FromAsset(const Engine::SettingsAsset& asset,
                                                   Engine::Resources& resources) {
    SettingData settings;
    Reader read(asset, resources);
    read.Sprite("normalHand", settings.normalHand);
    read.Sprite("tapedHand", settings.tapedHand);
    read.Number("DisplayType", settings.DisplayType);
    read.Number("smooth", settings.smooth);
    read.Number("scale", settings.scale);
    read.Number("angle", settings.angle);
    read.Bool("flip", settings.flip);
    read.Bool("centerAdjustment", settings.centerAdjustment);
    // A scratch array keeps the default centre intact when the member is missing or malformed.
    float center[2] = {};
    if (read.Floats("center", center, 2, "[x, y]")) {
        settings.center = {center[0], center[1]};
    }
    read.Number("fadeInSpeed", settings.fadeInSpeed);
    read.Number("fadeOutSpeed", settings.fadeOutSpeed);
    read.Number("delayInSpeed", settings.delayInSpeed);
    read.Number("delayOutSpeed", settings.delayOutSpeed);
    read.Bool("backToCenter", settings.backToCenter);
    read.Sprite("tapedEffect", settings.tapedEffect);
    float color[4] = {};
    if (read.Floats("tapedEffectColor", color, 4, "[r, g, b, a]")) {
        settings.tapedEffectColor = {color[0], color[1], color[2], color[3]};
    }
    read.Number("effectSpeed", settings.effectSpeed);
    if (!read.Error().empty()) {
        return Engine::Error{read.Error()};
    }
    return settings;
}

} // namespace Cinema
