// Long, frame-driven jobs run one after another by the task queue. The game's
// only tasks are movies; while one runs it takes over the frame.
#pragma once

class BTaskQueue;

class BTask {
public:
    static constexpr int kNameSize = 200;

    explicit BTask(BTaskQueue* owner) : m_pOwner(owner) {}
    virtual ~BTask() = default;
    BTask(const BTask&) = delete;
    BTask& operator=(const BTask&) = delete;

    // Keeps at most kNameSize - 1 characters.
    virtual void SetName(const char* name);
    virtual void Start();
    virtual void Stop();
    virtual void SetRunning(bool running);
    virtual void Frame();
    // Hands the task back to its queue, which retires it.
    virtual void NotifyFinished();

    bool IsRunning() const { return m_bRunning; }
    bool HasName() const { return m_bHasName; }
    const char* GetName() const { return m_acName; }
    BTaskQueue* GetOwner() const { return m_pOwner; }

protected:
    bool m_bRunning = false;

private:
    friend class BTaskQueue;
    BTask* m_pNext = nullptr;
    BTaskQueue* m_pOwner;
    char m_acName[kNameSize] = {};
    bool m_bHasName = false;
};
