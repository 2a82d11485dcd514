// The circle constants and the fast arc tangent of the engine's math.
#pragma once

constexpr float NI_PI = 3.14159265358979323846f;  // 4 atan2(1, 1) as a float
constexpr float NI_HALF_PI = NI_PI * 0.5f;
constexpr float NI_DOUBLE_PI = NI_PI + NI_PI;

// atan2 by a polynomial of degree 9, within about 1e-5 of the true angle. On the
// half-axes, where the polynomial's quadrant rules would give 0, it answers the
// true angle: +-HALF_PI for x = 0 and PI for y = 0, x < 0.
float FastArcTan2(float y, float x);
