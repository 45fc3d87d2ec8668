#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace Engine {

/// The base of everything loaded from the resource folder. Assets are immutable once loaded and are
/// shared as std::shared_ptr<const T>: the Resources cache holds one reference and every user another,
/// and the data lives as long as its last holder, also after the cache has dropped it.
class Asset {
public:
    virtual ~Asset() = default;
    Asset(const Asset&) = delete;
    Asset& operator=(const Asset&) = delete;

    /// The file name without its folders and extension ("buildVersion" for "Quelt/buildVersion.txt").
    const std::string& Name() const { return name; }

    /// The short name of the asset's type ("TextAsset", "Texture", ...), for messages about an asset
    /// of an unexpected type.
    virtual std::string_view TypeName() const = 0;

protected:
    explicit Asset(std::string name)
        : name(std::move(name)) {}

private:
    std::string name;
};

} // namespace Engine
