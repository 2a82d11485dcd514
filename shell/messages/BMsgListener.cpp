/*
 * Passes a message down the tree depth first: a node processes it, then each child perceives it in
 * turn. Children may be removed in the middle of this, so m_propagating counts the deliveries
 * running through a node, and while it is above 0 removals only empty their list entries.
 */
#include "shell/messages/BMsgListener.h"

#include "foundation/BUtlLog.h"

BMsgListener::BMsgListener(const BUtlString& name) : m_name(name) {}

BMsgListener::~BMsgListener()
{
    m_children.clear();
}

void BMsgListener::TraceLine(const char* label, const BMsgMessage& message) const
{
    GetLog()->Printf("%s (%s) : ", label, m_name.CStr());
    message.DumpHeader();
    GetLog()->Printf("\n");
}

bool BMsgListener::Perceive(const BMsgMessageRef& message)
{
    TraceStep("Perceive ", message);
    const bool processed = Process(message);
    // Run as its own statement: inside the || below, a processed message would never reach the
    // children.
    const bool propagated = Propagate(message);
    return processed || propagated;
}

bool BMsgListener::Process(const BMsgMessageRef& message)
{
    TraceStep("Process  ", message);
    return false;
}

bool BMsgListener::Propagate(const BMsgMessageRef& message)
{
    TraceStep("Propagate", message);
    bool result = false;
    ++m_propagating;
    // A child added during the loop goes to the end of the list, so it still receives the current
    // message.
    for (const BMsgListenerRef& entry : m_children) {
        if (!entry) {
            continue;
        }
        // Held for the call, in case the child is removed while it runs.
        BMsgListenerRef child(entry);
        if (child->Perceive(message)) {
            result = true;
        }
    }
    --m_propagating;
    // Must follow the decrement, since it does nothing while a delivery is counted.
    DropRemovedChildren();
    return result;
}

void BMsgListener::AddChild(const BMsgListenerRef& child)
{
    m_children.push_back(child);
}

void BMsgListener::RemoveChild(const BMsgListenerRef& child)
{
    for (auto it = m_children.begin(); it != m_children.end();) {
        if (it->Get() != child.Get()) {
            // Erasing here would invalidate the iterator of the running Propagate loop; an emptied
            // entry is skipped instead.
            ++it;
        } else if (m_propagating > 0) {
            *it = BMsgListenerRef();
            m_childRemoved = true;
            ++it;
        } else {
            it = m_children.erase(it);
        }
    }
}

void BMsgListener::ClearChildren()
{
    if (m_propagating == 0) {
        m_children.clear();
        return;
    }
    for (BMsgListenerRef& entry : m_children) {
        entry = BMsgListenerRef();
    }
    m_childRemoved = true;
}

void BMsgListener::DropRemovedChildren()
{
    // With a delivery nested in another, the inner one ends at a count of 1 and leaves the sweep
    // to the outer one.
    if (m_propagating > 0 || !m_childRemoved) {
        return;
    }
    m_childRemoved = false;
    m_children.remove_if([](const BMsgListenerRef& entry) { return !entry; });
}

uint32_t BMsgListener::GetChildCount() const
{
    uint32_t count = 0;
    // Entries emptied during a delivery are still listed, so the list's size could be too high.
    for (const BMsgListenerRef& entry : m_children) {
        if (entry) {
            ++count;
        }
    }
    return count;
}

void BMsgListener::DumpTree(uint32_t depth) const
{
    for (uint32_t i = 0; i < depth; ++i) {
        GetLog()->Printf("|");
    }
    GetLog()->Printf("+%s\n", m_name.CStr());
    for (const BMsgListenerRef& entry : m_children) {
        if (entry) {
            entry->DumpTree(depth + 1);
        }
    }
}
