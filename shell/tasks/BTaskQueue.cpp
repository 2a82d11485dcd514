/*
 * Owns tasks from Append until deletion and moves each from the waiting list to current to
 * retired. StartNext makes a task current, and TaskFinished, called by the task itself, retires
 * it. The single retired slot is shared by all queues, so an operation on one may delete a task
 * that another retired.
 */
#include "shell/tasks/BTaskQueue.h"

#include "shell/tasks/BBinkSurfacePlayer.h"
#include "shell/tasks/BTask.h"

BTask* BTaskQueue::s_pRetired = nullptr;

namespace {
BTaskQueue* g_pTaskQueue = nullptr;
}

BTaskQueue* GetTaskQueue()
{
    return g_pTaskQueue;
}

void SetTaskQueue(BTaskQueue* queue)
{
    g_pTaskQueue = queue;
}

BTaskQueue::~BTaskQueue()
{
    // Tasks are deleted while the queue still holds the renderer.
    Clear();
    m_spRenderer = nullptr;
    if (g_pTaskQueue == this) {
        g_pTaskQueue = nullptr;
    }
}

void BTaskQueue::DeleteRetired()
{
    BTask* retired = s_pRetired;
    // Emptied before the delete, so a destructor that reaches the queue again finds nothing to
    // delete twice.
    s_pRetired = nullptr;
    delete retired;
}

void BTaskQueue::Start(NiRenderer* renderer)
{
    if (m_bStarted) {
        return;
    }
    m_bStarted = true;
    m_spRenderer = renderer;
    m_bActive = true;
}

void BTaskQueue::QueueMovie(const char* path)
{
    DeleteRetired();
    BTask* movie = new BBinkSurfacePlayer(m_spRenderer.Get(), this);
    movie->SetName(path);
    Append(movie);
}

void BTaskQueue::Append(BTask* task)
{
    if (task == nullptr) {
        return;
    }
    task->m_pNext = nullptr;
    if (m_pTail != nullptr) {
        m_pTail->m_pNext = task;
    } else {
        m_pHead = task;
    }
    m_pTail = task;
    ++m_iWaitingCount;
}

BTask* BTaskQueue::PopHead()
{
    if (m_iWaitingCount < 1 || m_pHead == nullptr) {
        return nullptr;
    }
    BTask* task = m_pHead;
    m_pHead = task->m_pNext;
    if (m_pHead == nullptr) {
        m_pTail = nullptr;
    }
    task->m_pNext = nullptr;
    --m_iWaitingCount;
    return task;
}

void BTaskQueue::Step()
{
    DeleteRetired();
    StartNext();
}

void BTaskQueue::StartNext()
{
    if (m_pCurrent == nullptr) {
        m_pCurrent = PopHead();
    }
    if (m_pCurrent != nullptr) {
        // Also reached on a step when the current task already runs, so Start must tolerate a
        // repeat.
        m_pCurrent->Start();
    }
}

void BTaskQueue::StopCurrent()
{
    if (m_pCurrent != nullptr) {
        m_pCurrent->Stop();
    }
}

void BTaskQueue::RunCurrentFrame()
{
    if (m_pCurrent != nullptr) {
        m_pCurrent->Frame();
    }
}

bool BTaskQueue::IsBusy() const
{
    if (!m_bActive) {
        return false;
    }
    if (m_pCurrent != nullptr) {
        return m_pCurrent->IsRunning();
    }
    // Without auto-advance, waiting tasks do not count as busy; the caller has to check the
    // waiting count and step.
    return m_bAutoAdvance && m_iWaitingCount > 0;
}

void BTaskQueue::TaskFinished(BTask* task)
{
    // Frees the one slot first, as overwriting it would leak the earlier task.
    DeleteRetired();
    if (task != nullptr && task == m_pCurrent) {
        s_pRetired = task;
        // Cleared before StartNext, which would otherwise start the finished task again.
        m_pCurrent = nullptr;
        // The finished task may still be inside its own frame: it stays the
        // retired task while the next one starts.
        if (m_bAutoAdvance) {
            StartNext();
        }
    }
}

void BTaskQueue::Flush()
{
    DeleteRetired();
    // Waiting tasks go first, so a current task that reports its end from Stop finds no successor
    // to start, even with auto-advance on.
    while (BTask* task = PopHead()) {
        delete task;
    }
    if (BTask* current = m_pCurrent) {
        current->Stop();
        // A task that reports its end from its stop is retired by it: it is
        // deleted here, once, not again as the retired task.
        if (s_pRetired == current) {
            s_pRetired = nullptr;
        }
        m_pCurrent = nullptr;
        delete current;
    }
}

void BTaskQueue::Clear()
{
    Flush();
    m_bActive = false;
}
