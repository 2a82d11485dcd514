/*
 * Builds a small scene graph of Bezier patches in memory, turns it into bytes and writes them to
 * disk. Cell helpers lay flat control nets on a 3 x 3 grid; these either go straight into patches
 * that own their points or into one mesh whose patch refers to them by index. The scene is ticked
 * once at time 0 after everything is attached, then its property and effect lists are rebuilt.
 * Saving and writing are separate steps: the caller passes the byte vector from one to the other,
 * and an empty vector means the save failed.
 */
#include "tools/vxbeziergen/BezierScene.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <type_traits>

#include "engine/animation/NiMorphData.h"
#include "engine/core/NiAmbientLight.h"
#include "engine/core/NiStencilProperty.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiVertexColorProperty.h"
#include "engine/core/NiZBufferProperty.h"
#include "engine/geometry/NiSkinData.h"
#include "engine/geometry/NiSkinInstance.h"
#include "engine/surface/NiBezierCylinder.h"
#include "engine/surface/NiBezierMesh.h"
#include "engine/surface/NiBezierMorpherController.h"
#include "engine/surface/NiBezierRectangle2.h"
#include "engine/surface/NiBezierRectangle3.h"
#include "engine/surface/NiBezierTriangle2.h"
#include "engine/surface/NiBezierTriangle3.h"
#include "engine/surface/NiBezierTriangle4.h"

namespace {

constexpr float kDepth = 5.0f;
constexpr float kCell = 3.0f;
constexpr float kMargin = 0.25f;
// 3 - 2 x 0.25 = 2.5, the edge length of a patch inside its cell.
constexpr float kSide = kCell - 2.0f * kMargin;

const NiFloatRgba kRed{1, 0, 0, 1};
const NiFloatRgba kGreen{0, 1, 0, 1};
const NiFloatRgba kBlue{0, 0, 1, 1};
const NiFloatRgba kYellow{1, 1, 0, 1};
const NiFloatRgba kCyan{0, 1, 1, 1};
const NiFloatRgba kMagenta{1, 0, 1, 1};
const NiFloatRgba kWhite{1, 1, 1, 1};

// The point of parameters (a, b) in [0, 1]^2 of the cell in column c (0 left),
// row r (0 top): a runs right (+z), b up (+y).
NiVec3 CellPoint(uint32_t c, uint32_t r, float a, float b)
{
    // Column 0 runs from z = -4.25 at a = 0 to -1.75 at a = 1, and row 0 from y = 1.75 to 4.25.
    // Rows count downwards while b runs up, so r + 1 gives the cell's bottom edge to measure from.
    const float z = -1.5f * kCell + float(c) * kCell + kMargin + kSide * a;
    const float y = 1.5f * kCell - float(r + 1) * kCell + kMargin + kSide * b;
    return NiVec3(kDepth, y, z);
}

// A patch of the class filled in code: its own points, or indices into its mesh.
template <class T>
class BuiltPatch : public T {
public:
    // Ends by tessellating, so anything that shapes the tessellation, such as Rows or the flags,
    // has to be set before this call. The point count must fit 16 bits and suit the degree and the
    // class; neither is checked here.
    void OwnPoints(uint16_t degree, const std::vector<NiVec3>& points, const NiFloatRgba& colour, uint8_t level)
    {
        const uint32_t n = uint32_t(points.size());
        // Both arrays are handed over to the patch below and not freed here.
        auto* block = new NiVec3[n];
        auto* colours = new NiFloatRgba[n];
        for (uint32_t k = 0; k < n; ++k) {
            block[k] = points[k];
            colours[k] = colour;
        }
        this->m_usDegree = degree;
        this->SetOwnControlData(uint16_t(n), block, nullptr, colours);
        // Only the cylinder gets this call, and the compile-time test keeps it out of the other
        // classes. It runs once the control data is in place and before the tessellation.
        if constexpr (std::is_same_v<T, NiBezierCylinder>) {
            this->BuildTables();
        }
        this->m_ucLevel = level;
        this->Retessellate(level);
    }
    // Stores indices instead of points and does not tessellate; the level is only recorded. The
    // patch has to be added to its mesh before it can be drawn from the mesh's points.
    void Indices(uint16_t degree, const std::vector<uint16_t>& indices, uint8_t level)
    {
        const uint32_t n = uint32_t(indices.size());
        this->m_usDegree = degree;
        this->m_usControlPoints = uint16_t(n);
        this->m_pusIndex.reset(new uint16_t[n]);
        std::copy(indices.begin(), indices.end(), this->m_pusIndex.get());
        // The trailing parentheses zero the arrays, one float for each index.
        this->m_pfBasis.reset(new float[n]());
        this->m_pfBasisU.reset(new float[n]());
        this->m_pfBasisV.reset(new float[n]());
        this->m_ucLevel = level;
    }
    void Rows(uint8_t rows) { this->SetInteriorRowCount(rows); }
};

// A triangle net of degree d over the cell, in control-point order (row j, then i).
std::vector<NiVec3> TriangleCell(uint32_t d, uint32_t c, uint32_t r)
{
    // Gives (d + 1)(d + 2) / 2 points: for d = 2, rows of 3, 2 and 1, six in all. The degree must
    // not be 0, as it is the divisor.
    std::vector<NiVec3> points;
    for (uint32_t j = 0; j <= d; ++j) {
        for (uint32_t i = 0; i + j <= d; ++i) {
            points.push_back(CellPoint(c, r, float(i) / float(d), float(j) / float(d)));
        }
    }
    return points;
}

std::vector<NiVec3> RectangleCell(uint32_t d, uint32_t c, uint32_t r)
{
    // Gives (d + 1) squared points, row by row from the bottom: index j * (d + 1) + i.
    std::vector<NiVec3> points;
    for (uint32_t j = 0; j <= d; ++j) {
        for (uint32_t i = 0; i <= d; ++i) {
            points.push_back(CellPoint(c, r, float(i) / float(d), float(j) / float(d)));
        }
    }
    return points;
}

// Two straight curves of degree d along the cell's bottom and top edges.
std::vector<NiVec3> CylinderCell(uint32_t d, uint32_t c, uint32_t r)
{
    std::vector<NiVec3> points;
    for (float b : {0.0f, 1.0f}) {
        for (uint32_t i = 0; i <= d; ++i) {
            points.push_back(CellPoint(c, r, float(i) / float(d), b));
        }
    }
    return points;
}

template <class T>
NiAVObject* Patch(uint16_t degree, const std::vector<NiVec3>& points, const NiFloatRgba& colour, uint8_t level)
{
    auto* patch = new BuiltPatch<T>;
    patch->OwnPoints(degree, points, colour, level);
    return patch;
}

NiVec3 Offset(float dz)
{
    return NiVec3(0.0f, 0.0f, dz);
}

// Takes the points by value, so the caller's net stays as it was.
std::vector<NiVec3> Moved(std::vector<NiVec3> points, const NiVec3& by)
{
    for (NiVec3& p : points) {
        p = p.Add(by);
    }
    return points;
}

// The mesh: 12 points, the bottom-left cell's 3 x 3 net in points 0..8 whose
// middle row the rectangle reads from derived points 9..11 (record (3, 3, 5, 5):
// P3, the mean of P3 and P5, P5). Morph targets: the net moved two cells right
// (weight t) and the net itself (weight 1 - t); the bone moves it one cell more.
NiBezierMesh* SkinnedMorphingMesh(NiNode* root)
{
    std::vector<NiVec3> points = RectangleCell(2, 0, 2);
    // Points 9 to 11 start as copies of the centre point and only hold room until
    // UpdateDerivedPoints fills them from the record.
    points.resize(12, points[4]);
    const std::vector<NiFloatRgba> colours(12, kWhite);
    auto* mesh = new NiBezierMesh;
    mesh->AssignName("SkinnedMorphingMesh");
    mesh->SetControlData(12, points.data(), nullptr, colours.data());
    mesh->AddDerivedRecord(3, 3, 5, 5);
    mesh->UpdateDerivedPoints();
    mesh->SetMaxTessellationLevel(3);
    auto* rectangle = new BuiltPatch<NiBezierRectangle2>;
    rectangle->Indices(2, {0, 1, 2, 9, 10, 11, 6, 7, 8}, 1);
    mesh->AddChild(rectangle);
    mesh->SetTessellationLevel(1);
    mesh->ShareControlArrays();

    auto* bone = new NiNode;
    bone->AssignName("MeshBone");
    bone->SetLocalTranslate(Offset(kCell));
    root->AddChild(bone);
    NiSkinData::BoneData record;
    record.m_kBound = NiEnclosingSphere(NiVec3(0, 0, 0), 1.0f);
    // All 12 points, derived ones included, follow the single bone with full weight, so the bone
    // shifts the whole net rigidly.
    for (uint16_t v = 0; v < 12; ++v) {
        record.m_kWeights.push_back({v, 1.0f});
    }
    NiRefPtr<NiSkinData> skinData = new NiSkinData;
    skinData->SetBones({record});
    NiAVObject* bones[] = {bone};
    mesh->SetSkin(new NiSkinInstance(skinData.Get(), root, bones));

    // Copied after the derived points were computed, so both morph targets hold all 12 points.
    std::vector<NiVec3> base(mesh->ControlPoints(), mesh->ControlPoints() + 12);
    NiRefPtr<NiMorphData> data = new NiMorphData;
    data->Reset(12);
    // The two weights add up to 1 at both keys. At time 0.5 the net has moved 0.5 x 6 = 3 units,
    // and the bone adds 3 more: the centre goes from z = -3 to 3.
    data->AddKeyedTarget({{0.0f, 0.0f}, {1.0f, 1.0f}}, Moved(base, Offset(2.0f * kCell)));
    data->AddKeyedTarget({{0.0f, 1.0f}, {1.0f, 0.0f}}, base);
    NiRefPtr<NiBezierMorpherController> morpher = new NiBezierMorpherController(data.Get());
    morpher->BindTarget(mesh);
    return mesh;
}

}  // namespace

NiRefPtr<NiNode> MakeBezierScene()
{
    NiRefPtr<NiNode> root = new NiNode;
    root->AssignName("BezierScene");
    // Lit by a white ambient light with the vertex colour as ambient and diffuse,
    // every surface shows its colour; both faces are drawn.
    auto* colour = new NiVertexColorProperty;
    colour->SetSource(NiVertexColorProperty::SOURCE_AMB_DIFF);
    colour->SetLighting(NiVertexColorProperty::LIGHTING_E_A_D);
    root->AddProperty(colour);
    auto* faces = new NiStencilProperty;
    faces->SetDrawingMode(NiStencilProperty::DRAW_BOTH);
    root->AddProperty(faces);
    root->AddProperty(new NiZBufferProperty);
    root->AttachEffect(new NiAmbientLight);

    root->AddChild(Patch<NiBezierTriangle2>(2, TriangleCell(2, 0, 0), kRed, 2));
    root->AddChild(Patch<NiBezierTriangle3>(3, TriangleCell(3, 1, 0), kGreen, 2));
    root->AddChild(Patch<NiBezierTriangle4>(4, TriangleCell(4, 2, 0), kBlue, 2));
    root->AddChild(Patch<NiBezierRectangle2>(2, RectangleCell(2, 0, 1), kYellow, 2));
    root->AddChild(Patch<NiBezierRectangle3>(3, RectangleCell(3, 1, 1), kCyan, 2));
    // Built without Patch because the row count and the adaptive flag have to be in place when
    // OwnPoints tessellates.
    auto* cylinder = new BuiltPatch<NiBezierCylinder>;
    cylinder->Rows(1);
    cylinder->SetFlags(uint16_t(cylinder->Flags() | NiBezierPatch::kAdaptiveFlag));
    cylinder->OwnPoints(3, CylinderCell(3, 2, 1), kMagenta, 2);
    root->AddChild(cylinder);
    root->AddChild(SkinnedMorphingMesh(root.Get()));

    // Runs after the last child is attached. Time 0 is the start of the morph, so a caller that
    // wants kBezierSceneTime has to tick the scene again.
    root->Tick(0.0f);
    root->RebuildPropertyTable();
    root->RebuildEffectLists();
    return root;
}

std::vector<uint8_t> SaveBezierScene(NiNode* scene)
{
    NiStream stream;
    stream.AddRoot(scene);
    std::unique_ptr<uint8_t[]> buffer;
    uint32_t size = 0;
    if (!stream.WriteToMemory(buffer, size)) {
        return {};
    }
    return std::vector<uint8_t>(buffer.get(), buffer.get() + size);
}

// Empty input is not refused: it writes an empty file and returns true, so check the saved bytes
// first.
bool WriteBezierScene(const std::string& path, const std::vector<uint8_t>& bytes, std::string& why)
{
    const std::string temporary = path + ".part";
    {
        // The inner scope closes the stream before the rename.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Flushing before the test brings out errors that buffering would hide until the close. A
        // failed open also ends up here, since the stream is then already in a failed state.
        out.flush();
        if (!out) {
            why = "cannot write " + temporary;
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        // The message is built first because the remove below overwrites error.
        why = "cannot rename " + temporary + " to " + path + ": " + error.message();
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}
