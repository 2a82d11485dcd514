#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/testing/NiRecordingRenderer.h"
#include "shell/tasks/BTask.h"
#include "shell/tasks/BTaskQueue.h"

namespace {

// Counts what happens to each task: starts, frames and deletions, by name.
struct TaskLog {
    std::vector<std::string> events;
    int deleted = 0;
};

class CountingTask : public BTask {
public:
    CountingTask(BTaskQueue* owner, TaskLog& log, const char* name, bool finishOnStop = false)
        : BTask(owner), m_rkLog(log), m_bFinishOnStop(finishOnStop)
    {
        SetName(name);
    }
    ~CountingTask() override
    {
        ++m_rkLog.deleted;
        m_rkLog.events.push_back(std::string("delete ") + GetName());
    }
    void Start() override
    {
        m_rkLog.events.push_back(std::string("start ") + GetName());
        BTask::Start();
    }
    void Stop() override
    {
        // A movie reports its end from its stop, as this one may.
        if (m_bFinishOnStop && IsRunning()) {
            NotifyFinished();
        }
        BTask::Stop();
    }
    void Frame() override
    {
        m_rkLog.events.push_back(std::string("frame ") + GetName());
        // Finishing from inside its own frame: the queue must not delete it yet.
        NotifyFinished();
        m_rkLog.events.push_back(std::string("after finish ") + GetName());
    }

private:
    TaskLog& m_rkLog;
    bool m_bFinishOnStop;
};

TEST(BTaskQueue, NotBusyBeforeStartEvenWithTasksWaiting)
{
    TaskLog log;
    BTaskQueue queue;
    queue.SetAutoAdvance(true);
    queue.Append(new CountingTask(&queue, log, "a"));
    EXPECT_FALSE(queue.IsBusy());
    queue.Start(nullptr);
    EXPECT_TRUE(queue.IsBusy());  // auto-advance with a task waiting
    queue.Clear();
    EXPECT_EQ(log.deleted, 1);
    EXPECT_FALSE(queue.IsActive());
}

TEST(BTaskQueue, FinishedTaskLeavesQueueIdleUntilStep)
{
    TaskLog log;
    {
        BTaskQueue queue;
        queue.Start(nullptr);
        queue.Append(new CountingTask(&queue, log, "a"));
        queue.Append(new CountingTask(&queue, log, "b"));
        EXPECT_FALSE(queue.IsBusy());  // nothing current, no auto-advance
        queue.Step();
        ASSERT_NE(queue.GetCurrent(), nullptr);
        EXPECT_STREQ(queue.GetCurrent()->GetName(), "a");
        EXPECT_TRUE(queue.IsBusy());
        EXPECT_EQ(queue.GetWaitingCount(), 1);

        queue.RunCurrentFrame();  // a finishes from inside its frame
        EXPECT_EQ(queue.GetCurrent(), nullptr);
        ASSERT_NE(BTaskQueue::GetRetired(), nullptr);
        EXPECT_EQ(log.deleted, 0);
        EXPECT_FALSE(queue.IsBusy());

        queue.Step();  // deletes a, starts b
        EXPECT_EQ(log.deleted, 1);
        EXPECT_EQ(BTaskQueue::GetRetired(), nullptr);
        ASSERT_NE(queue.GetCurrent(), nullptr);
        EXPECT_STREQ(queue.GetCurrent()->GetName(), "b");
    }
    EXPECT_EQ(log.deleted, 2);
    EXPECT_EQ(log.events, (std::vector<std::string>{"start a", "frame a", "after finish a", "delete a", "start b",
                                                    "delete b"}));
}

TEST(BTaskQueue, AutoAdvanceStartsTheNextTaskAtOnce)
{
    TaskLog log;
    BTaskQueue queue;
    queue.Start(nullptr);
    queue.SetAutoAdvance(true);
    queue.Append(new CountingTask(&queue, log, "a"));
    queue.Append(new CountingTask(&queue, log, "b"));
    queue.Step();
    queue.RunCurrentFrame();
    ASSERT_NE(queue.GetCurrent(), nullptr);
    EXPECT_STREQ(queue.GetCurrent()->GetName(), "b");
    // a finished inside its own frame, so it is kept, retired, while b starts.
    EXPECT_EQ(log.deleted, 0);
    EXPECT_NE(BTaskQueue::GetRetired(), nullptr);
    queue.Clear();
    EXPECT_EQ(log.deleted, 2);
}

// Every path by which a task leaves the queue deletes it exactly once.
TEST(BTaskQueue, EachTaskDeletedOnce)
{
    struct Case {
        const char* name;
        bool finishOnStop;
        void (*act)(BTaskQueue&);
    };
    const Case cases[] = {
        {"flush of a running task", false, [](BTaskQueue& q) { q.Flush(); }},
        {"flush of a task retired by its own stop", true, [](BTaskQueue& q) { q.Flush(); }},
        {"clear", true, [](BTaskQueue& q) { q.Clear(); }},
        {"stop, then step", true,
         [](BTaskQueue& q) {
             q.StopCurrent();
             q.Step();
         }},
        {"finish in frame, then flush", false,
         [](BTaskQueue& q) {
             q.RunCurrentFrame();
             q.Flush();
         }},
        // The movie queued after the finished task is deleted with the queue.
        {"finish in frame, then queue a movie", false,
         [](BTaskQueue& q) {
             q.RunCurrentFrame();
             q.QueueMovie("NONE.BIK");
             EXPECT_EQ(BTaskQueue::GetRetired(), nullptr);
             EXPECT_EQ(q.GetWaitingCount(), 3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TaskLog log;
        {
            BTaskQueue queue;
            queue.Start(nullptr);
            queue.Append(new CountingTask(&queue, log, "a", c.finishOnStop));
            queue.Append(new CountingTask(&queue, log, "b", c.finishOnStop));
            queue.Append(new CountingTask(&queue, log, "c", c.finishOnStop));
            queue.Step();
            c.act(queue);
        }
        EXPECT_EQ(log.deleted, 3);
        EXPECT_EQ(BTaskQueue::GetRetired(), nullptr);
    }
}

TEST(BTaskQueue, PopHeadOfEmptyListAndStepWithNothing)
{
    TaskLog log;  // outlives the queue, which deletes the task it holds
    BTaskQueue queue;
    EXPECT_EQ(queue.PopHead(), nullptr);
    queue.Start(nullptr);
    queue.Step();
    EXPECT_EQ(queue.GetCurrent(), nullptr);
    EXPECT_FALSE(queue.IsBusy());

    auto* only = new CountingTask(&queue, log, "only");
    queue.Append(only);
    EXPECT_EQ(queue.PopHead(), only);
    EXPECT_EQ(queue.PopHead(), nullptr);
    queue.Append(only);  // the tail was cleared with the last pop, so it links again
    EXPECT_EQ(queue.GetWaitingCount(), 1);
}

// The first start keeps the renderer the movies draw with; later ones change
// nothing, even after the queue was cleared. The queue's end lets it go.
TEST(BTaskQueue, FirstStartKeepsTheRenderer)
{
    NiRefPtr<NiRecordingRenderer> first(new NiRecordingRenderer);
    NiRefPtr<NiRecordingRenderer> second(new NiRecordingRenderer);
    {
        BTaskQueue queue;
        queue.Start(first.Get());
        EXPECT_EQ(first->RefCount(), 2u);
        queue.Start(second.Get());
        queue.Clear();
        EXPECT_FALSE(queue.IsActive());
        queue.Start(second.Get());
        EXPECT_FALSE(queue.IsActive());
        EXPECT_EQ(queue.GetRenderer(), first.Get());
        EXPECT_EQ(second->RefCount(), 1u);
    }
    EXPECT_EQ(first->RefCount(), 1u);
}

TEST(BTask, NameKeepsAtMost199Characters)
{
    BTask task(nullptr);
    EXPECT_FALSE(task.HasName());
    std::string longName(300, 'x');
    task.SetName(longName.c_str());
    EXPECT_TRUE(task.HasName());
    EXPECT_EQ(std::string(task.GetName()), std::string(199, 'x'));
    task.NotifyFinished();  // no owner: nothing to tell
    task.Start();
    EXPECT_TRUE(task.IsRunning());
    task.SetRunning(false);
    EXPECT_FALSE(task.IsRunning());
}

}  // namespace
