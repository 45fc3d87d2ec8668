#pragma once

#include "service/AbTestEntry.h"

#include <optional>
#include <string>
#include <vector>

namespace Quelt::HyperCasual {

/// Typed reads of the assigned A/B groups. A live view of the save record's list (not a copy): it
/// must not outlive the record it was made from.
class AbTestValueList {
public:
    explicit AbTestValueList(const std::vector<std::string>* values)
        : values(values) {}

    /// The stored text at `index` ("prefix_value", or empty), or none outside the list.
    std::optional<std::string> GetTestGroupRawValue(int index) const;
    /// The value without its "prefix_" when the stored text at `index` begins with it.
    bool TryGetTestGroupStringValue(std::optional<std::string>& value, int index,
                                    const std::string& prefix) const;
    bool HasTestGroupValue(const AbTestEntry& entry) const;

    std::string GetTestGroupStringValue(int index, const std::string& prefix,
                                        const std::string& defaultValue) const;
    std::string GetTestGroupStringValue(const AbTestEntry& entry) const;
    std::string GetTestGroupStringValue(const AbTestEntry* entry, const std::string& defaultValue) const;
    bool GetTestGroupBoolValue(int index, const std::string& prefix, bool defaultValue) const;
    bool GetTestGroupBoolValue(const AbTestEntry& entry) const;
    bool GetTestGroupBoolValue(const AbTestEntry* entry, bool defaultValue) const;
    int GetTestGroupIntValue(int index, const std::string& prefix, int defaultValue) const;
    int GetTestGroupIntValue(const AbTestEntry& entry) const;
    int GetTestGroupIntValue(const AbTestEntry* entry, int defaultValue) const;
    float GetTestGroupFloatValue(int index, const std::string& prefix, float defaultValue) const;
    float GetTestGroupFloatValue(const AbTestEntry& entry) const;
    float GetTestGroupFloatValue(const AbTestEntry* entry, float defaultValue) const;

    /// "on" → true, "off" → false (any case); anything else, empty or none → defaultValue.
    static bool ToBool(const std::optional<std::string>& value, bool defaultValue);
    /// A whole decimal number (optional sign, surrounding blanks allowed); otherwise defaultValue.
    static int ToInt(const std::optional<std::string>& value, int defaultValue);
    /// A number in the device's number format, which here is the invariant one: a decimal point, no
    /// thousands separators. A decimal comma does not parse and gives defaultValue.
    static float ToFloat(const std::optional<std::string>& value, float defaultValue);

private:
    const std::vector<std::string>* values;
};

} // namespace Quelt::HyperCasual
