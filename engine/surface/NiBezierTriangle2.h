// The quadratic Bezier triangle: 6 control points.
#pragma once

#include "engine/surface/NiBezierTriangle.h"

class NiBezierTriangle2 : public NiBezierTriangle {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    static constexpr uint16_t kControlPoints = 6;

    void ComputeBasis(float u, float v) override { TriangleBasis<2>(u, v); }
    bool EdgeNeedsSplit(uint16_t col0, uint16_t row0, uint16_t col1, uint16_t row1) override
    {
        return TriangleEdgeNeedsSplit<2>(col0, row0, col1, row1);
    }

    NiObject* MakeCopy() override;
    // The control-point count must be 6; a stand-alone patch is then tessellated.
    bool ReadFromStream(NiStream& stream) override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;
};
NI_REGISTER_STREAM_CLASS(NiBezierTriangle2)
