#pragma once

#include "platform/core/Asset.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <utility>

namespace Engine {

/// A settings file of the resource folder (.json holding one JSON object), parsed. Callers read their
/// fields from Data(); reading a member as the wrong type throws nlohmann::json::type_error, so a
/// caller that does not trust the file catches it.
class SettingsAsset final : public Asset {
public:
    /// `data` is a JSON object.
    SettingsAsset(std::string name, nlohmann::json data)
        : Asset(std::move(name))
        , data(std::move(data)) {}

    const nlohmann::json& Data() const { return data; }

    std::string_view TypeName() const override { return "SettingsAsset"; }

private:
    nlohmann::json data;
};

} // namespace Engine
