// The queue of timed tasks: waiting tasks run one at a time as the frame loop
// steps it. A finished task is kept as the retired task until the next queue
// operation deletes it, so a task may report its end from inside its own frame.
#pragma once

#include <cstdint>

#include "engine/core/NiRefPtr.h"
#include "engine/core/NiRenderer.h"

class BTask;

class BTaskQueue {
public:
    BTaskQueue() = default;
    ~BTaskQueue();
    BTaskQueue(const BTaskQueue&) = delete;
    BTaskQueue& operator=(const BTaskQueue&) = delete;

    // The first call keeps the renderer, which every movie draws with, and
    // activates the queue; later calls change nothing.
    void Start(NiRenderer* renderer);
    // Appends a movie of the file, drawn with the queue's renderer.
    void QueueMovie(const char* path);
    void Append(BTask* task);
    BTask* PopHead();
    // Deletes the retired task, takes the next waiting task when none is
    // current, and starts the current one.
    void Step();
    void StopCurrent();
    void RunCurrentFrame();
    bool IsBusy() const;
    void TaskFinished(BTask* task);
    // Deletes every task, the current one after stopping it.
    void Flush();
    void Clear();

    bool IsActive() const { return m_bActive; }
    NiRenderer* GetRenderer() const { return m_spRenderer.Get(); }
    void SetAutoAdvance(bool autoAdvance) { m_bAutoAdvance = autoAdvance; }
    int32_t GetWaitingCount() const { return m_iWaitingCount; }
    BTask* GetCurrent() const { return m_pCurrent; }
    static BTask* GetRetired() { return s_pRetired; }

private:
    static void DeleteRetired();
    // Takes the next waiting task when none is current, and starts the current one.
    void StartNext();

    bool m_bStarted = false;
    bool m_bActive = false;
    bool m_bAutoAdvance = false;
    int32_t m_iWaitingCount = 0;
    BTask* m_pHead = nullptr;
    BTask* m_pTail = nullptr;
    BTask* m_pCurrent = nullptr;
    NiRefPtr<NiRenderer> m_spRenderer;
    // One for the process, whichever queue retired it.
    static BTask* s_pRetired;
};

// The game's queue, created by the start-up; null before.
BTaskQueue* GetTaskQueue();
void SetTaskQueue(BTaskQueue* queue);
