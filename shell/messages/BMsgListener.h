// A node of the tree through which messages reach their receivers: it
// perceives a message, processes it itself and propagates it to its children.
// Receivers derive from it (or from BMsgFilter) and override Process.
#pragma once

#include <cstdint>
#include <list>

#include "foundation/BUtlRefHandle.h"
#include "foundation/BUtlString.h"
#include "shell/messages/BMsgMessage.h"

class BMsgListener;
using BMsgListenerRef = BUtlRefHandle<BMsgListener>;

class BMsgListener {
public:
    explicit BMsgListener(const BUtlString& name);
    // Releases every child first.
    virtual ~BMsgListener();
    BMsgListener(const BMsgListener&) = delete;
    BMsgListener& operator=(const BMsgListener&) = delete;

    // The message arrives as a reference to the caller's handle: a receiver
    // that keeps the message keeps a copy of the handle.
    //
    // Process, then Propagate whatever Process answered; true when either did.
    virtual bool Perceive(const BMsgMessageRef& message);
    // The base processes nothing and answers false.
    virtual bool Process(const BMsgMessageRef& message);
    // Hands the message to every child's Perceive in the order they were added;
    // true when any child answered true.
    virtual bool Propagate(const BMsgMessageRef& message);

    // The parent holds a reference, so the child lives as long as it is listed.
    void AddChild(const BMsgListenerRef& child);
    // Removes every entry of that listener.
    void RemoveChild(const BMsgListenerRef& child);
    void ClearChildren();

    // Logs "|" depth times and "+name", then each child's tree one deeper.
    void DumpTree(uint32_t depth) const;

    const BUtlString& GetName() const { return m_name; }
    uint32_t GetChildCount() const;

protected:
    // Logs "<label> (name) : player category id " and a newline when the
    // message is one to trace.
    void TraceStep(const char* label, const BMsgMessageRef& message) const
    {
        if (message && message->GetValue() == kMsgTraceValue) {
            TraceLine(label, *message);
        }
    }

private:
    // A child may add or remove children (its own parent's too) while a message
    // passes: a removal during delivery empties the entry, and the emptied
    // entries are dropped once the outermost delivery through this listener ends.
    void DropRemovedChildren();
    void TraceLine(const char* label, const BMsgMessage& message) const;

    BUtlString m_name;
    std::list<BMsgListenerRef> m_children;
    uint32_t m_propagating = 0;
    bool m_childRemoved = false;
};
