// The frame-time profiler: code brackets each stage of a frame with
// BeginSample and EndSample on a bar and a category, and the bars show each
// category's share of the frame as coloured segments laid end to end, with a
// short history of each beside them.
//
// The profiler sits below the engine, so it keeps its rectangles as plain
// values and draws them through FrameProfilerDrawing, which the graphics layer
// installs at start-up; with none installed it draws nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class BUtlHiResTimer;
class BUtlStopwatch;

// Positions are normalised screen coordinates (0 to 1); a bar runs along the
// second coordinate.
struct FrameProfilerRect {
    float first0 = 0.0f;
    float first1 = 0.0f;
    float second0 = 0.0f;
    float second1 = 0.0f;
    bool operator==(const FrameProfilerRect&) const = default;
};

struct FrameProfilerColour {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;
    bool operator==(const FrameProfilerColour&) const = default;
};

class FrameProfilerDrawing {
public:
    virtual ~FrameProfilerDrawing() = default;
    // A four-vertex screen polygon over the rectangle; the id names it later.
    virtual uint32_t AddPolygon(const FrameProfilerRect& rect, const FrameProfilerColour& colour) = 0;
    virtual void MovePolygon(uint32_t polygon, const FrameProfilerRect& rect) = 0;
    virtual void RemovePolygon(uint32_t polygon) = 0;
    virtual uint32_t MakeLabel(const char* text, const FrameProfilerColour& colour) = 0;
    virtual void PlaceLabel(uint32_t label, float first, float second) = 0;
    virtual void DropLabel(uint32_t label) = 0;
};

// The graphics layer installs its drawing at start-up; null draws nothing.
void SetFrameProfilerDrawing(FrameProfilerDrawing* drawing);
FrameProfilerDrawing* GetFrameProfilerDrawing();

class FrameProfiler {
public:
    // The categories registered on bar 0, in this order.
    enum Category : uint32_t {
        kStage,
        kTengine,
        kBlocks,
        kMinos,
        kRender1,
        kRender2,
        kRender3,
        kRender4,
        kGfxEng,
        kSound,
        kMenus,
        kNetwork,
        kCategoryCount
    };
    static constexpr uint32_t kEntriesPerBar = 12;
    static constexpr uint32_t kHistoryLength = 6;
    static constexpr size_t kNameLength = 12;
    // Width of an entry that measured nothing this frame.
    static constexpr float kMinimumWidth = 0.0001f;

    struct Entry {
        FrameProfilerRect segment;
        char name[kNameLength + 1] = {};
        float frameMs = 0.0f;
        float startMs = 0.0f;
        bool inSample = false;
        bool allocated = false;
        bool shown = false;
        FrameProfilerColour colour;
        float labelAnchor = 0.0f;
        float labelOffset = 0.0f;
        float historyPosition = 0.0f;
        float historyThickness = 0.0f;
        float historyAlpha = 1.0f;
        float history[kHistoryLength] = {};
        FrameProfilerRect historyRects[kHistoryLength];
        FrameProfilerColour historyColour;
        uint32_t segmentPolygon = 0;
        uint32_t historyPolygons[kHistoryLength] = {};
        uint32_t label = 0;
        bool hasLabel = false;
    };

    struct Bar {
        bool shown = false;
        bool optionA = true;
        bool optionB = false;
        Entry entries[kEntriesPerBar];
        float labelAnchor = 0.0f;
        float labelSpacing = 0.0f;
    };

    FrameProfiler();
    ~FrameProfiler();
    FrameProfiler(const FrameProfiler&) = delete;
    FrameProfiler& operator=(const FrameProfiler&) = delete;

    // Makes the bars and the timer and registers the twelve categories on bar 0.
    void Init(uint32_t barCount);
    // Bars at or past Init's count, or categories past 11, are ignored.
    void BeginSample(uint32_t bar, uint32_t category);
    void EndSample(uint32_t bar, uint32_t category);
    void BeginFrame();
    void UpdateBars();
    void ShowBars();
    void HideBars();
    // Option A: history trails; option B: labels.
    void SetBarOptionA(bool on);
    void SetBarOptionB(bool on);

    uint32_t GetCategoryIndex(Category category) const { return m_auiCategories[category]; }
    uint32_t GetBarCount() const { return uint32_t(m_kBars.size()); }
    const Bar& GetBar(uint32_t bar) const { return *m_kBars[bar]; }
    bool AreBarsShown() const { return m_bShown; }

    // The profiler's clock in milliseconds.
    double NowMs() const;

private:
    Entry* EntryAt(uint32_t bar, uint32_t category);
    // Takes the first unallocated entry of the bar; its index, or -1 when full.
    static int32_t RegisterCategory(Bar& bar, const char* name);
    static void BuildBar(Bar& bar, float position, float thickness);
    static void LayOutBar(Bar& bar, double elapsedMs);
    static void ShowBar(Bar& bar);
    static void HideBar(Bar& bar);

    uint32_t m_auiCategories[kCategoryCount] = {};
    std::vector<std::unique_ptr<Bar>> m_kBars;
    std::unique_ptr<BUtlHiResTimer> m_spHiResTimer;
    std::unique_ptr<BUtlStopwatch> m_spStopwatch;
    bool m_bShown = false;
    bool m_bOptionA = true;
    bool m_bOptionB = true;
};

// The game's profiler: null until the start-up creates it, and every sample
// is skipped while it is.
FrameProfiler* GetFrameProfiler();
void SetFrameProfiler(FrameProfiler* profiler);

// Brackets a scope as one sample of the game's profiler on bar 0.
class FrameProfilerSample {
public:
    explicit FrameProfilerSample(FrameProfiler::Category category);
    ~FrameProfilerSample();
    FrameProfilerSample(const FrameProfilerSample&) = delete;
    FrameProfilerSample& operator=(const FrameProfilerSample&) = delete;

private:
    FrameProfiler* m_pProfiler;
    uint32_t m_uiCategory = 0;
};
