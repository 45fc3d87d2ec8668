#pragma once

namespace Utilities {

/// Turns a boolean sampled once per step (a click flag, a contact flag) into an edge signal: after
/// each Watch it tells whether the sample changed the value, or, in rising-only mode, whether it went
/// from false to true. A plain object owned by whoever samples it; one thread only.
class FlagWatcher {
public:
    /// Starts at `initialFlag` with no edge. With `isOnlyTrue` only false → true counts as an edge.
    explicit FlagWatcher(bool initialFlag = false, bool isOnlyTrue = false);
    virtual ~FlagWatcher() = default;

    /// True when the latest Watch produced an edge; it lasts only until the next sample.
    bool IsFlagged() const { return _flagged; }
    /// The latest sample (or the value set by Init / SetValue).
    bool CurrentFlag() const { return _currentFlag; }

    /// Returns to the initial value with no edge pending.
    void Init();
    /// Jumps to `flag` without reporting an edge, so that the next Watch compares against it.
    void SetValue(bool flag);
    /// Takes one sample and decides whether it is an edge.
    virtual void Watch(bool newFlag);

protected:
    bool _prevFlag;
    bool _currentFlag;
    bool _flagged;
    bool _isOnlyTrue;
    bool _initialFlag;
};

/// Reports the first rising edge it ever sees and nothing afterwards: once it has fired, every later
/// sample reads false and no edge, and Init does not re-arm it.
class OnceFlagWatcher : public FlagWatcher {
public:
    OnceFlagWatcher();

    void Watch(bool newFlag) override;

private:
    bool _onceFlagged = false;
};

/// Reports every rising edge, starting from false.
class TrueFlagWatcher : public FlagWatcher {
public:
    TrueFlagWatcher();
};

} // namespace Utilities
