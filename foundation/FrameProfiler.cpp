/*
 * Measures how long each category runs within a frame and turns the times into rectangles for
 * on-screen bars. Init must come first, as it makes the bars and picks the clock. In each frame
 * BeginFrame restarts the clock and clears the times, BeginSample and EndSample add to an entry's
 * total, and UpdateBars divides the totals by the time since BeginFrame. Showing and hiding only
 * create and remove the drawn polygons and labels; measuring goes on either way.
 */
#include "foundation/FrameProfiler.h"

#include <algorithm>
#include <cstring>

#include "foundation/BUtlHiResTimer.h"
#include "foundation/BUtlStopwatch.h"

namespace {

FrameProfiler* g_pFrameProfiler = nullptr;
FrameProfilerDrawing* g_pDrawing = nullptr;

// The table must stay in the order of the Category enum, since Init registers name c for category
// c. BuildBar also reads one colour for each entry of a bar, so it needs at least kEntriesPerBar
// rows.
struct CategoryInfo {
    const char* name;
    FrameProfilerColour colour;
};

// Entry i of every bar takes colour i.
const CategoryInfo kCategories[FrameProfiler::kCategoryCount] = {
    {"Stage", {1.0f, 0.0f, 0.0f}},   {"Tengine", {0.0f, 1.0f, 0.0f}}, {"Blocks", {0.0f, 0.0f, 1.0f}},
    {"Minos", {1.0f, 1.0f, 0.0f}},   {"Render1", {1.0f, 0.0f, 1.0f}}, {"Render2", {0.0f, 1.0f, 1.0f}},
    {"Render3", {0.5f, 0.0f, 1.0f}}, {"Render4", {0.1f, 0.8f, 0.2f}}, {"GfxEng", {0.2f, 0.2f, 0.6f}},
    {"Sound", {1.0f, 1.0f, 1.0f}},   {"Menus", {1.0f, 0.5f, 0.0f}},   {"Network", {0.8f, 0.3f, 0.1f}},
};

}  // namespace

void SetFrameProfilerDrawing(FrameProfilerDrawing* drawing)
{
    g_pDrawing = drawing;
}

FrameProfilerDrawing* GetFrameProfilerDrawing()
{
    return g_pDrawing;
}

FrameProfiler* GetFrameProfiler()
{
    return g_pFrameProfiler;
}

void SetFrameProfiler(FrameProfiler* profiler)
{
    g_pFrameProfiler = profiler;
}

FrameProfiler::FrameProfiler()
{
    m_kBars.reserve(4);
}

FrameProfiler::~FrameProfiler()
{
    // The drawing holds the polygons and labels, so they must be removed while the entries still
    // have their ids.
    HideBars();
    if (g_pFrameProfiler == this) {
        g_pFrameProfiler = nullptr;
    }
}

void FrameProfiler::Init(uint32_t barCount)
{
    for (uint32_t i = 0; i < barCount; ++i) {
        auto bar = std::make_unique<Bar>();
        // BuildBar copies the label values into the entries, so they are set first. Bar 0 lies at
        // 0.985 to 1.0 and bar 1 at 0.970 to 0.985.
        bar->labelAnchor = 0.01f + 0.05f * float(i);
        bar->labelSpacing = 0.05f;
        BuildBar(*bar, 0.985f - 0.015f * float(i), 0.015f);
        m_kBars.push_back(std::move(bar));
    }
    m_spHiResTimer = std::make_unique<BUtlHiResTimer>();
    if (m_spHiResTimer->GetFrequency() == 0) {
        m_spHiResTimer.reset();
        m_spStopwatch = std::make_unique<BUtlStopwatch>();
    }
    if (m_kBars.empty()) {
        return;
    }
    for (uint32_t c = 0; c < kCategoryCount; ++c) {
        int32_t index = RegisterCategory(*m_kBars[0], kCategories[c].name);
        // A category that found no entry gets index 12, which EntryAt rejects, so its samples do
        // nothing.
        m_auiCategories[c] = index < 0 ? kEntriesPerBar : uint32_t(index);
    }
}

double FrameProfiler::NowMs() const
{
    if (m_spHiResTimer) {
        return m_spHiResTimer->GetElapsedMs();
    }
    return m_spStopwatch ? double(m_spStopwatch->GetElapsedMs()) : 0.0;
}

int32_t FrameProfiler::RegisterCategory(Bar& bar, const char* name)
{
    for (uint32_t i = 0; i < kEntriesPerBar; ++i) {
        Entry& entry = bar.entries[i];
        if (!entry.allocated) {
            // strncpy leaves the name unterminated when it fills all 12 characters, hence the NUL
            // set in the thirteenth.
            std::strncpy(entry.name, name, kNameLength);
            entry.name[kNameLength] = '\0';
            entry.allocated = true;
            return int32_t(i);
        }
    }
    return -1;
}

void FrameProfiler::BuildBar(Bar& bar, float position, float thickness)
{
    for (uint32_t i = 0; i < kEntriesPerBar; ++i) {
        Entry& entry = bar.entries[i];
        const FrameProfilerColour& colour = kCategories[i].colour;
        entry.colour = {colour.r, colour.g, colour.b, 1.0f};
        entry.segment = {position, position + thickness, 0.0f, 1.0f};
        entry.labelAnchor = bar.labelAnchor;
        entry.labelOffset = bar.labelSpacing + 0.03f * float(i);
        // Entry i's history lies i + 1 thicknesses before the bar: for bar 0, entry 0 starts at
        // 0.970 and entry 11 at 0.805.
        entry.historyPosition = position - thickness * float(i + 1);
        entry.historyThickness = thickness;
        entry.historyAlpha = 1.0f;
        entry.historyColour = {colour.r * 0.9f, colour.g * 0.9f, colour.b * 0.9f, 1.0f};
        for (uint32_t k = 0; k < kHistoryLength; ++k) {
            float shift = 0.01f * float(k);
            entry.historyRects[k] = {entry.historyPosition, entry.historyPosition + thickness, shift, shift};
        }
    }
}

FrameProfiler::Entry* FrameProfiler::EntryAt(uint32_t bar, uint32_t category)
{
    if (bar >= m_kBars.size() || category >= kEntriesPerBar) {
        return nullptr;
    }
    return &m_kBars[bar]->entries[category];
}

void FrameProfiler::BeginSample(uint32_t bar, uint32_t category)
{
    Entry* entry = EntryAt(bar, category);
    // A second begin inside an open sample is ignored: begins at 2 and 3 ms and an end at 5 ms
    // count 3 ms, and a later end finds no open sample.
    if (entry == nullptr || entry->inSample) {
        return;
    }
    entry->startMs = float(NowMs());
    entry->inSample = true;
    // Marks the entry as used even if it was never registered, so that ShowBar draws it; on bars
    // past 0 this is the only way entries are taken up.
    entry->allocated = true;
}

void FrameProfiler::EndSample(uint32_t bar, uint32_t category)
{
    Entry* entry = EntryAt(bar, category);
    if (entry == nullptr || !entry->inSample) {
        return;
    }
    entry->frameMs += float(NowMs()) - entry->startMs;
    entry->inSample = false;
}

void FrameProfiler::BeginFrame()
{
    if (m_spHiResTimer) {
        m_spHiResTimer->Reset();
    } else if (m_spStopwatch) {
        m_spStopwatch->Restart();
    }
    for (auto& bar : m_kBars) {
        for (Entry& entry : bar->entries) {
            entry.frameMs = 0.0f;
            entry.startMs = 0.0f;
            // startMs was read before the clock went back, so a sample left open can't be finished
            // and is dropped.
            entry.inSample = false;
        }
    }
}

void FrameProfiler::UpdateBars()
{
    double elapsed = NowMs();
    for (auto& bar : m_kBars) {
        LayOutBar(*bar, elapsed);
    }
}

void FrameProfiler::LayOutBar(Bar& bar, double elapsedMs)
{
    float x = 0.0f;
    for (Entry& entry : bar.entries) {
        float w = kMinimumWidth;
        if (entry.allocated && entry.frameMs > 0.0f && elapsedMs > 0.0) {
            // The share of the frame so far: 4 ms of 16 ms is a width of 0.25. Entries without a
            // time still take kMinimumWidth and push the next segment along by 0.0001.
            w = float(double(entry.frameMs) / elapsedMs);
        }
        entry.segment.second0 = x;
        entry.segment.second1 = x + w;
        // Shifts the history one place and drops the oldest; copying from the back keeps a value
        // from being overwritten before it has moved.
        std::copy_backward(entry.history, entry.history + kHistoryLength - 1, entry.history + kHistoryLength);
        entry.history[0] = w;
        for (uint32_t k = 0; k < kHistoryLength; ++k) {
            float shift = 0.01f * float(k);
            entry.historyRects[k].second0 = shift;
            entry.historyRects[k].second1 = shift + entry.history[k];
        }
        if (entry.shown && g_pDrawing != nullptr) {
            g_pDrawing->MovePolygon(entry.segmentPolygon, entry.segment);
            if (bar.optionA) {
                for (uint32_t k = 0; k < kHistoryLength; ++k) {
                    g_pDrawing->MovePolygon(entry.historyPolygons[k], entry.historyRects[k]);
                }
            }
        }
        entry.frameMs = 0.0f;
        entry.startMs = 0.0f;
        entry.inSample = false;
        x += w;
    }
}

void FrameProfiler::ShowBar(Bar& bar)
{
    bar.shown = true;
    if (g_pDrawing == nullptr) {
        return;
    }
    for (Entry& entry : bar.entries) {
        if (!entry.allocated) {
            continue;
        }
        entry.segmentPolygon = g_pDrawing->AddPolygon(entry.segment, entry.colour);
        entry.shown = true;
        if (bar.optionA) {
            for (uint32_t k = 0; k < kHistoryLength; ++k) {
                entry.historyPolygons[k] = g_pDrawing->AddPolygon(entry.historyRects[k], entry.historyColour);
            }
        }
        if (bar.optionB) {
            entry.label = g_pDrawing->MakeLabel(entry.name, entry.colour);
            entry.hasLabel = true;
            g_pDrawing->PlaceLabel(entry.label, entry.labelAnchor, entry.labelOffset);
        }
    }
}

void FrameProfiler::HideBar(Bar& bar)
{
    bar.shown = false;
    for (Entry& entry : bar.entries) {
        if (!entry.shown) {
            continue;
        }
        entry.shown = false;
        // Without a drawing the ids have no use, so only the flags are cleared.
        if (g_pDrawing == nullptr) {
            entry.hasLabel = false;
            continue;
        }
        g_pDrawing->RemovePolygon(entry.segmentPolygon);
        if (bar.optionA) {
            for (uint32_t polygon : entry.historyPolygons) {
                g_pDrawing->RemovePolygon(polygon);
            }
        }
        if (entry.hasLabel) {
            g_pDrawing->DropLabel(entry.label);
            entry.hasLabel = false;
        }
    }
}

void FrameProfiler::ShowBars()
{
    if (m_bShown) {
        return;
    }
    for (auto& bar : m_kBars) {
        // The options are copied only here, while the bars are hidden, because HideBar decides
        // from bar.optionA whether there are history polygons to remove.
        bar->optionA = m_bOptionA;
        bar->optionB = m_bOptionB;
        ShowBar(*bar);
    }
    m_bShown = true;
}

void FrameProfiler::HideBars()
{
    if (!m_bShown) {
        return;
    }
    for (auto& bar : m_kBars) {
        HideBar(*bar);
    }
    m_bShown = false;
}

void FrameProfiler::SetBarOptionA(bool on)
{
    bool shown = m_bShown;
    // Hides under the old option before changing it, so that HideBar removes exactly what ShowBar
    // added; the bars come back only if they were up.
    HideBars();
    m_bOptionA = on;
    if (shown) {
        ShowBars();
    }
}

void FrameProfiler::SetBarOptionB(bool on)
{
    bool shown = m_bShown;
    HideBars();
    m_bOptionB = on;
    if (shown) {
        ShowBars();
    }
}

// Keeps the profiler it started with, so the end goes to the same one even if SetFrameProfiler is
// called meanwhile; that profiler must outlive the sample.
FrameProfilerSample::FrameProfilerSample(FrameProfiler::Category category) : m_pProfiler(GetFrameProfiler())
{
    if (m_pProfiler != nullptr) {
        m_uiCategory = m_pProfiler->GetCategoryIndex(category);
        m_pProfiler->BeginSample(0, m_uiCategory);
    }
}

FrameProfilerSample::~FrameProfilerSample()
{
    if (m_pProfiler != nullptr) {
        m_pProfiler->EndSample(0, m_uiCategory);
    }
}
