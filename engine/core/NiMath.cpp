/*
 * Approximates atan2 from the smaller coordinate over the larger, then shifts the angle into its
 * quadrant.
 */
#include "engine/core/NiMath.h"

#include <cmath>

float FastArcTan2(float y, float x)
{
    if (x == 0.0f) {
        return y > 0.0f ? NI_HALF_PI : (y < 0.0f ? -NI_HALF_PI : 0.0f);
    }
    if (y == 0.0f) {
        return x < 0.0f ? NI_PI : 0.0f;
    }
    float t;
    float base = 0.0f;
    if (std::fabs(x) < std::fabs(y)) {
        t = x / y;
        base = t > 0.0f ? NI_HALF_PI : (t < 0.0f ? -NI_HALF_PI : 0.0f);
    } else {
        t = y / x;
    }
    const float t2 = t * t;
    const float p = t * ((((0.0208351f * t2 - 0.085133f) * t2 + 0.180141f) * t2 - 0.3302995f) * t2 + 0.999866f);
    float r = base == 0.0f ? p : base - p;
    // With x = -1, y = 2: t is -0.5, base - p about -1.107, and adding NI_PI gives 2.034.
    if (y < 0.0f && x < 0.0f) {
        r -= NI_PI;
    } else if (y > 0.0f && x < 0.0f) {
        r += NI_PI;
    }
    return r;
}
