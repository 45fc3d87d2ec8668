#pragma once

/// The proportional, integral and derivative gains of a PID controller.
struct Gains {
    float P = 0.f;
    float I = 0.f;
    float D = 0.f;

    Gains() = default;
    Gains(float p, float i, float d)
        : P(p)
        , I(i)
        , D(d) {}
};
