/*
 * Posts go into m_incoming, delayed entries wait in m_delayed sorted by time, and Pump moves what
 * is ready into m_work and hands it to the children one message at a time. Pump holds the queue
 * mutex for the whole round, while ReleaseDueMessages and listeners that post back lock it again
 * on the same thread, so the code relies on a mutex its owner may take repeatedly. A post from
 * another thread waits until the round ends.
 */
#include "shell/messages/BMsgHandler.h"

#include <utility>

#include "foundation/BUtlErrorReporter.h"
#include "foundation/BUtlLog.h"
#include "shell/messages/BMsgFactory.h"

namespace {

BMsgHandler* g_mainMessageHandler = nullptr;

// From this message number on, each further message of one pump is warned about.
constexpr uint32_t kPumpWarningFrom = 202;

// Unlocks on every way out of a scope; a copy would unlock the mutex twice, so copying is deleted.
class ScopedLock {
public:
    explicit ScopedLock(BUtlMutex& mutex) : m_mutex(mutex) { m_mutex.Lock(); }
    ~ScopedLock() { m_mutex.Unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    BUtlMutex& m_mutex;
};

// Milliseconds of the global stopwatch, which the start-up creates; made here
// when the handler runs without it.
uint32_t GlobalNowMs()
{
    BUtlStopwatch* stopwatch = GetGlobalStopwatch();
    if (stopwatch == nullptr) {
        stopwatch = CreateGlobalStopwatch();
    }
    return stopwatch->GetElapsedMs();
}

}  // namespace

BMsgHandler* GetMainMessageHandler()
{
    return g_mainMessageHandler;
}

void CreateMainMessageHandler()
{
    if (g_mainMessageHandler == nullptr) {
        g_mainMessageHandler = new BMsgHandler;
    }
}

void DestroyMainMessageHandler()
{
    delete g_mainMessageHandler;
    g_mainMessageHandler = nullptr;
}

BMsgHandler::BMsgHandler()
    : BMsgListener("Main Message Handler"), m_queueMutex("BUtlMutex"), m_delayedMutex("BUtlMutex")
{
    m_stopwatch.Restart();
}

BMsgHandler::~BMsgHandler()
{
    GetLog()->Printf("Destroying Message Handler\n");
    DumpStatistics();
    m_peakList.clear();
    m_delayed.clear();
    m_incoming.Clear();
    m_work.Clear();
}

bool BMsgHandler::Perceive(const BMsgMessageRef& message)
{
    if (!message) {
        return false;
    }
    ScopedLock lock(m_queueMutex);
    m_incoming.PushBack(message);
    return true;
}

void BMsgHandler::Post(BMsgMessageRef message)
{
    Perceive(message);
}

bool BMsgHandler::PostDelayed(BMsgMessageRef message, uint32_t delayMs, bool repeat)
{
    if (!message) {
        return false;
    }
    if (repeat && delayMs == 0) {
        GetErrorReporter()->ReportSoftError(__FILE__, __LINE__, "Repeating delayed message with period 0 refused");
        return false;
    }
    DelayedEntry entry{std::move(message), GlobalNowMs() + delayMs, delayMs, repeat};
    ScopedLock lock(m_delayedMutex);
    InsertDelayed(std::move(entry));
    return true;
}

// Keeps the list sorted by due time, so the release needs to look only at the front. Equal times
// keep their order of insertion: a new 200 goes behind the entries 100 and 200. The caller holds
// m_delayedMutex.
void BMsgHandler::InsertDelayed(DelayedEntry entry)
{
    auto it = m_delayed.begin();
    while (it != m_delayed.end() && it->due <= entry.due) {
        ++it;
    }
    m_delayed.insert(it, std::move(entry));
}

void BMsgHandler::ReleaseDueMessages()
{
    ScopedLock lock(m_delayedMutex);
    const uint32_t now = GlobalNowMs();
    while (!m_delayed.empty() && now >= m_delayed.front().due) {
        // Posted first, because the next line moves the handle out of the entry.
        Post(m_delayed.front().message);
        DelayedEntry entry = std::move(m_delayed.front());
        m_delayed.pop_front();
        if (entry.repeat) {
            // Counted from now, not from the missed due time: period 100, due at 1000 and released
            // at 1250 gives one post and a next due time of 1350. The period is above 0, so this
            // loop does not meet the entry as due again.
            entry.due = now + entry.period;
            InsertDelayed(std::move(entry));
        }
    }
}

void BMsgHandler::Pump()
{
    ++m_pumpCount;
    uint32_t n = 0;
    ScopedLock lock(m_queueMutex);
    // Must come before the swap, so that messages now due still go out in this round.
    ReleaseDueMessages();
    if (m_work.Empty()) {
        m_work.Swap(m_incoming);
    } else {
        // A pump called during delivery: the rest of the outer round goes first.
        while (!m_incoming.Empty()) {
            m_work.PushBack(m_incoming.TakeFront());
        }
    }
    while (!m_work.Empty()) {
        ++m_totalSent;
        BMsgMessageRef message(m_work.TakeFront());
        // Called directly, because this class's Perceive would only queue the message again.
        Process(message);
        Propagate(message);
        ++n;
        if (n >= kPumpWarningFrom) {
            GetLog()->Printf("*WARNING - Msg pump loop with 200+ messages - Msg %d, Cat %d, ID %d\n",
                             static_cast<int>(n), message->GetCategory(), message->GetId());
        }
        // At a count of 1 this local handle is the last one. A listener that kept a copy, or a
        // repeating entry in m_delayed, keeps the message out of the pool.
        if (message.GetCount() == 1) {
            GetMessageFactory()->Recycle(message);
        }
    }
    if (n > m_peak) {
        m_peak = n;
    }
}

void BMsgHandler::DumpStatistics()
{
    BUtlLog* log = GetLog();
    log->Printf("\tTotal Msg Sent    : %d\n", static_cast<int>(m_totalSent));
    log->Printf("\tPump Count        : %d\n", static_cast<int>(m_pumpCount));
    log->Printf("\tAvg  Msg/Pump     : %0.2f\n", static_cast<double>(m_totalSent) / static_cast<double>(m_pumpCount));
    log->Printf("\tPeek Msgs/Pump    : %d\n", static_cast<int>(m_peak));
    log->Printf("\tPumps per sec     : %0.2f\n", static_cast<double>(m_pumpCount) / m_stopwatch.GetElapsedSeconds());
    log->Printf("\t\tPeek Msg Dump:\n");
    for (const BMsgMessageRef& message : m_peakList) {
        BUtlString description;
        message->Describe(description);
        log->Printf("\t\t\t%s\n", description.CStr());
    }
}
