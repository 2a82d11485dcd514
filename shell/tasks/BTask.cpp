/*
 * Gives tasks their default behaviour: a running flag, a bounded name and a report to the owning
 * queue.
 */
#include "shell/tasks/BTask.h"

#include <cstring>

#include "shell/tasks/BTaskQueue.h"

void BTask::SetName(const char* name)
{
    std::strncpy(m_acName, name != nullptr ? name : "", kNameSize - 1);
    // strncpy writes no terminator when the name fills the whole limit.
    m_acName[kNameSize - 1] = '\0';
    m_bHasName = true;
}

void BTask::Start()
{
    m_bRunning = true;
}

void BTask::Stop()
{
    m_bRunning = false;
}

void BTask::SetRunning(bool running)
{
    m_bRunning = running;
}

void BTask::Frame() {}

void BTask::NotifyFinished()
{
    if (m_pOwner != nullptr) {
        m_pOwner->TaskFinished(this);
    }
}
