// Message pumping: pooled messages of the game's classes are posted to the
// main handler, pumped and delivered through a listener tree of 50 filters,
// then go back to their pools. Counters: messages per second, listener
// deliveries per message and heap allocations per message once the pools are
// warm (the goal is 5 million messages per second and no allocation).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/BenchAllocCounter.h"
#include "shell/messages/BMsgFactory.h"
#include "shell/messages/BMsgFilter.h"
#include "shell/messages/BMsgGameClasses.h"
#include "shell/messages/BMsgHandler.h"

namespace {

// The end of a branch: counts what reaches it and reads the message, as a
// receiver would.
class SinkListener : public BMsgListener {
public:
    SinkListener(const BUtlString& name, uint64_t* deliveries) : BMsgListener(name), m_deliveries(deliveries) {}
    bool Process(const BMsgMessageRef& message) override
    {
        ++*m_deliveries;
        benchmark::DoNotOptimize(message->GetValue());
        return true;
    }

private:
    uint64_t* m_deliveries;
};

// What a busy frame posts: piece positions, input, sounds, moods and world
// messages, of the four players in turn.
struct TrafficEntry {
    BUtlString name;
    uint8_t category;
    uint8_t id;
};
const TrafficEntry kTraffic[] = {
    {"BMsgGridonSetPos", BMsgGridonSetPos::kCategory, BMsgGridonSetPos::kId},
    {"BMsgGridonMoveToPos", BMsgGridonMoveToPos::kCategory, BMsgGridonMoveToPos::kId},
    {"BMsgUserInput", BMsgUserInput::kCategory, BMsgUserInput::kId},
    {"BMsgSound", BMsgSound::kCategory, BMsgSound::kId},
    {"BMsgMoodMessage", BMsgMoodMessage::kCategory, BMsgMoodMessage::kId},
    {"BMsgIntensityMessage", BMsgIntensityMessage::kCategory, BMsgIntensityMessage::kId},
    {"BMsgWorldPause", BMsgWorldPause::kCategory, BMsgWorldPause::kId},
};

// How senders ask the factory: by class name (the game's senders do, keeping
// the name's string as the input devices do) or by category and id.
enum class CreateBy { kName, kKey };
constexpr int kPlayers = 4;
constexpr uint8_t kWild = 0xFF;

// Five category filters under the handler, nine filters under each (one per
// player, one per id and one that takes all), each of those with a sink:
// 50 filters in all.
void BuildFilterTree(BMsgHandler& handler, uint64_t* deliveries)
{
    const uint8_t categories[] = {BMsgGridonSetPos::kCategory, BMsgWorldPause::kCategory,
                                  BMsgUserInput::kCategory, BMsgSound::kCategory, BMsgMoodMessage::kCategory};
    for (uint8_t category : categories) {
        BMsgListenerRef branch(new BMsgFilter("category", -1, category, kWild));
        std::vector<BMsgListenerRef> leaves;
        for (int player = 0; player < kPlayers; ++player) {
            leaves.emplace_back(new BMsgFilter("player", static_cast<int8_t>(player), category, kWild));
        }
        for (uint8_t id = 1; id <= 4; ++id) {
            leaves.emplace_back(new BMsgFilter("id", -1, category, id));
        }
        leaves.emplace_back(new BMsgFilter("all", -1, kWild, kWild));
        for (BMsgListenerRef& leaf : leaves) {
            leaf->AddChild(BMsgListenerRef(new SinkListener("sink", deliveries)));
            branch->AddChild(leaf);
        }
        handler.AddChild(branch);
    }
}

// Posts `batch` messages and pumps them once.
void PostAndPump(BMsgHandler& handler, BMsgFactory& factory, CreateBy createBy, int batch, uint32_t& sequence)
{
    for (int i = 0; i < batch; ++i, ++sequence) {
        const TrafficEntry& entry = kTraffic[sequence % std::size(kTraffic)];
        BMsgMessageRef message;
        if (createBy == CreateBy::kName) {
            factory.CreateMessageByName(message, entry.name);
        } else {
            factory.CreateMessage(message, entry.category, entry.id);
        }
        message->SetPlayer(static_cast<int8_t>(sequence % kPlayers));
        handler.Post(std::move(message));
    }
    handler.Pump();
}

// Messages posted per pump is the argument; the handler warns from 202 on, so
// a frame stays below that.
void PostPumpDeliver(benchmark::State& state, CreateBy createBy)
{
    RegisterGameMessageClasses();
    BMsgFactory& factory = *GetMessageFactory();
    const int batch = static_cast<int>(state.range(0));
    uint64_t deliveries = 0;
    uint32_t sequence = 0;
    {
        BMsgHandler handler;
        BuildFilterTree(handler, &deliveries);
        // Warm the pools and the queues.
        for (int i = 0; i < 64; ++i) {
            PostAndPump(handler, factory, createBy, batch, sequence);
        }
        deliveries = 0;
        const uint64_t allocationsBefore = BenchAllocationCount();
        for (auto _ : state) {
            PostAndPump(handler, factory, createBy, batch, sequence);
        }
        const uint64_t allocations = BenchAllocationCount() - allocationsBefore;
        const double messages = static_cast<double>(state.iterations()) * batch;
        state.SetItemsProcessed(static_cast<int64_t>(messages));
        state.counters["msgs_per_s"] = benchmark::Counter(messages, benchmark::Counter::kIsRate);
        state.counters["allocs_per_msg"] = static_cast<double>(allocations) / messages;
        state.counters["deliveries_per_msg"] = static_cast<double>(deliveries) / messages;
    }
    state.SetLabel("goal 5M msgs/s, 0 allocs/msg");
}
BENCHMARK_CAPTURE(PostPumpDeliver, by_name, CreateBy::kName)->Arg(1)->Arg(20)->Arg(100)->Arg(200);
BENCHMARK_CAPTURE(PostPumpDeliver, by_key, CreateBy::kKey)->Arg(1)->Arg(20)->Arg(100)->Arg(200);

}  // namespace

BENCHMARK_MAIN();
