// A message class's pool and its registration with the factory. Each class
// keeps a free list of finished messages, served in the order they came back,
// and counts the creates it served and the messages it allocated.
//
// A class registers in its own source file with
//     BMSG_REGISTER_CLASS(BMsgUserInput, 4, 1);
// which defines BMsgRegister_BMsgUserInput() and calls it from a start-up
// initialiser; its header declares that function with
//     BMSG_DECLARE_CLASS_REGISTRATION(BMsgUserInput);
// A static link drops source files that nothing references, so the library of
// the classes also calls every such function from one explicit registration
// function that the programs and tests call; registering twice is harmless.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <typeinfo>
#include <utility>

#include "foundation/BUtlString.h"
#include "shell/messages/BMsgFactory.h"
#include "shell/messages/BMsgMessage.h"
#include "shell/messages/BMsgQueue.h"

// Logs one class's line of the statistics report: name, used and created.
void BMsgLogPoolStatistics(const char* name, uint32_t used, uint32_t created);
// The report of a message that a pool or the factory cannot place.
void BMsgReportUnregistered();

template <class T>
class BMsgPool {
public:
    // Registers the class's pool with the factory under the name and key.
    static void Register(const char* name, uint8_t category, uint8_t id)
    {
        State& s = GetState();
        s.name = name;
        s.category = category;
        s.id = id;
        BMsgFactory::Register(s.name, category, id, &PoolCreate, &PoolRecycle, &GetCounts);
    }

    // The earliest recycled message of the class, or a new one with the class's
    // registered category and id when none is free.
    static BMsgMessageRef& PoolCreate(BMsgMessageRef& out)
    {
        State& s = GetState();
        ++s.used;
        BMsgFactory::CountUsed();
        if (s.free.Empty()) {
            ++s.created;
            BMsgFactory::CountCreated();
            T* message = new T;
            message->SetId(s.id);
            message->SetCategory(s.category);
            out = BMsgMessageRef(message);
            return out;
        }
        out = std::move(s.free.Front());
        s.free.PopFront();
        return out;
    }

    // Keeps a reference to the message at the end of the free list. A message of
    // another class (two classes registered under one key) is not taken, so the
    // pool never hands out an object of the wrong class.
    static void PoolRecycle(const BMsgMessageRef& handle)
    {
        const BMsgMessage* message = handle.Get();
        if (message == nullptr || typeid(*message) != typeid(T)) {
            BMsgReportUnregistered();
            return;
        }
        GetState().free.PushBack(handle);
    }

    static void DumpPoolStatistics()
    {
        const State& s = GetState();
        BMsgLogPoolStatistics(s.name.CStr(), s.used, s.created);
    }

    static void GetCounts(uint32_t& used, uint32_t& created)
    {
        used = GetState().used;
        created = GetState().created;
    }
    static uint32_t GetUsed() { return GetState().used; }
    static uint32_t GetCreated() { return GetState().created; }
    static uint32_t GetFreeCount() { return static_cast<uint32_t>(GetState().free.Size()); }

private:
    struct State {
        BMsgQueue<BMsgMessageRef> free;
        uint32_t used = 0;
        uint32_t created = 0;
        uint8_t category = 0xFF;
        uint8_t id = 0xFF;
        BUtlString name;
        bool released = false;
    };

    // Allocated on first use, so registrations from other files' initialisers
    // find it whatever the order; it outlives every static, and the pooled
    // messages are destroyed once, at exit.
    static State& GetState()
    {
        static State* state = [] {
            std::atexit(&ReleaseAtExit);
            return new State;
        }();
        return *state;
    }

    static void ReleaseAtExit()
    {
        State& s = GetState();
        if (s.released) {
            return;
        }
        s.released = true;
        s.free.Clear();
    }
};

// Runs a class's registration function at start-up.
struct BMsgStartupRegistration {
    explicit BMsgStartupRegistration(void (*registerClass)()) { registerClass(); }
};

#define BMSG_DECLARE_CLASS_REGISTRATION(Class) void BMsgRegister_##Class()

#define BMSG_REGISTER_CLASS(Class, category, id)                                                 \
    void BMsgRegister_##Class() { BMsgPool<Class>::Register(#Class, category, id); }             \
    static const BMsgStartupRegistration s_msgStartupRegistration_##Class(&BMsgRegister_##Class)
