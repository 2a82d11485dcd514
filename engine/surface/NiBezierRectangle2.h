// The biquadratic Bezier rectangle: 3 x 3 control points.
#pragma once

#include "engine/surface/NiBezierRectangle.h"

class NiBezierRectangle2 : public NiBezierRectangle {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    static constexpr uint16_t kControlPoints = 9;

    void ComputeBasis(float u, float v) override { RectangleBasis<2>(u, v); }
    bool EdgeNeedsSplit(uint16_t col0, uint16_t row0, uint16_t col1, uint16_t row1) override
    {
        return RectangleEdgeNeedsSplit<2>(col0, row0, col1, row1);
    }

    NiObject* MakeCopy() override;
    // The control-point count must be 9; a stand-alone patch is then tessellated.
    bool ReadFromStream(NiStream& stream) override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;
};
NI_REGISTER_STREAM_CLASS(NiBezierRectangle2)
