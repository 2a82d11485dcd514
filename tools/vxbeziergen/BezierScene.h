// The curved-surface demonstration scene, built in code: one patch of every
// Bezier class, flat and in a colour of its own, and a skinned, morphing Bezier
// mesh, laid out in a 3 x 3 grid of cells for a camera at the origin that looks
// along +x (screen right +z, up +y).
//
// Cells are 3 units wide at depth 5, their centres at z and y in {-3, 0, 3}; a
// patch fills its cell but for a 0.25 margin. Top row, left to right: the
// quadratic, cubic and quartic triangles (red, green, blue), their right angle
// at the cell's lower left. Middle row: the biquadratic and bicubic rectangles
// (yellow, cyan) and the cylinder (magenta). Bottom row: the white mesh, bound
// in the left cell, is morphed half way to the middle one at time 0.5 and moved
// one cell further by its bone, so it shows in the right one.
#pragma once

#include <string>
#include <vector>

#include "engine/core/NiNode.h"
#include "engine/core/NiRefPtr.h"

// Time at which the scene is meant to be shown.
constexpr float kBezierSceneTime = 0.5f;

NiRefPtr<NiNode> MakeBezierScene();
// The scene's file bytes (empty when the save fails).
std::vector<uint8_t> SaveBezierScene(NiNode* scene);
// Writes the bytes through a temporary file renamed over the path, so a failed
// write leaves no half file; false with the reason.
bool WriteBezierScene(const std::string& path, const std::vector<uint8_t>& bytes, std::string& why);
