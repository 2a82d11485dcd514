// The quartic Bezier triangle: 15 control points.
#pragma once

#include "engine/surface/NiBezierTriangle.h"

class NiBezierTriangle4 : public NiBezierTriangle {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    static constexpr uint16_t kControlPoints = 15;

    void ComputeBasis(float u, float v) override { TriangleBasis<4>(u, v); }
    bool EdgeNeedsSplit(uint16_t col0, uint16_t row0, uint16_t col1, uint16_t row1) override
    {
        return TriangleEdgeNeedsSplit<4>(col0, row0, col1, row1);
    }

    NiObject* MakeCopy() override;
    // The control-point count must be 15; a stand-alone patch is then tessellated.
    bool ReadFromStream(NiStream& stream) override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;
};
NI_REGISTER_STREAM_CLASS(NiBezierTriangle4)
