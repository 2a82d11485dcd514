// The game's message post office and the root of the listener tree ("Main
// Message Handler"). Senders post at any time; once per frame Pump delivers
// every message posted before it started, in posting order, and gives each
// delivered message back to its pool. Messages posted while a pump delivers
// wait for the next pump. Delayed messages join the queue when they are due,
// repeating ones again and again.
#pragma once

#include <cstdint>
#include <list>

#include "foundation/BUtlMutex.h"
#include "foundation/BUtlStopwatch.h"
#include "shell/messages/BMsgListener.h"
#include "shell/messages/BMsgQueue.h"

class BMsgHandler : public BMsgListener {
public:
    BMsgHandler();
    // Logs its statistics, then releases every message it still holds without
    // pooling them, and every child listener.
    ~BMsgHandler() override;

    // Queues the message; true. The handler processes nothing itself: the pump
    // hands each message to its children.
    bool Perceive(const BMsgMessageRef& message) override;

    // How every sender delivers: the queue keeps its own reference, so the
    // sender releases its handle at once.
    void Post(BMsgMessageRef message);
    // Posts the message once the global stopwatch has advanced by the delay,
    // and, when repeating, every delay milliseconds after each release. A
    // repeating message needs a delay above 0 (it would be due again at once):
    // false, and nothing is scheduled.
    bool PostDelayed(BMsgMessageRef message, uint32_t delayMs, bool repeat);

    // One delivery round; a listener may call it again during delivery, which
    // then delivers the rest of this round and the newly queued messages.
    void Pump();
    // Posts the delayed messages that are due; the pump calls it first.
    void ReleaseDueMessages();

    void DumpStatistics();

    uint32_t GetTotalSent() const { return m_totalSent; }
    uint32_t GetPumpCount() const { return m_pumpCount; }
    uint32_t GetPeak() const { return m_peak; }
    uint32_t GetQueuedCount() const { return static_cast<uint32_t>(m_incoming.Size()); }
    uint32_t GetDelayedCount() const { return static_cast<uint32_t>(m_delayed.size()); }

private:
    struct DelayedEntry {
        BMsgMessageRef message;
        uint32_t due = 0;
        uint32_t period = 0;
        bool repeat = false;
    };

    // After every entry due at or before the entry's time.
    void InsertDelayed(DelayedEntry entry);

    // The pump in progress and the messages posted since it began; both rings
    // keep their slots, so a warm handler queues without allocating.
    BMsgQueue<BMsgMessageRef> m_work;
    BMsgQueue<BMsgMessageRef> m_incoming;
    BUtlMutex m_queueMutex;
    BUtlMutex m_delayedMutex;
    uint32_t m_totalSent = 0;
    uint32_t m_pumpCount = 0;
    uint32_t m_peak = 0;
    // Printed by the statistics; nothing fills it.
    std::list<BMsgMessageRef> m_peakList;
    std::list<DelayedEntry> m_delayed;
    // Started at construction, for the pumps-per-second figure.
    BUtlStopwatch m_stopwatch;
};

// The handler, created by the application's start-up right after the factory
// and destroyed by its shutdown just before the factory.
BMsgHandler* GetMainMessageHandler();
void CreateMainMessageHandler();
void DestroyMainMessageHandler();
