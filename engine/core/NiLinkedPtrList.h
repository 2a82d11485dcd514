// The engine's singly linked lists: the newest item is held inline as the head and
// older items in two-word nodes (item, next), so a list of one item allocates
// nothing. NiLinkedPtrList holds plain pointers (a node's effects); NiRefList
// holds a reference on each item (an object's properties).
#pragma once

#include <cstdint>
#include <utility>

#include "engine/core/NiPtrArray.h"
#include "engine/core/NiRefPtr.h"

template <class T, class Slot>
class NiTLinkedList {
    struct Node {
        Slot item;
        Node* next;
    };

public:
    NiTLinkedList() = default;
    ~NiTLinkedList() { RemoveAll(); }
    NiTLinkedList(const NiTLinkedList&) = delete;
    NiTLinkedList& operator=(const NiTLinkedList&) = delete;

    bool IsEmpty() const { return NiPtrArrayDetail::Raw(m_kHead) == nullptr; }
    T* Head() const { return NiPtrArrayDetail::Raw(m_kHead); }

    // A null item is ignored. The item becomes the head; the old head moves into a
    // new node in front of the older ones, so the list keeps its items newest first.
    void PushFront(T* item)
    {
        if (item == nullptr) {
            return;
        }
        if (NiPtrArrayDetail::Raw(m_kHead) != nullptr) {
            m_pkNext = new Node{std::move(m_kHead), m_pkNext};
        }
        m_kHead = item;
    }

    // Unlinks the first occurrence of the item and hands it to the caller (null when
    // the list does not hold it).
    Slot Remove(const T* item)
    {
        if (item == nullptr) {
            return Slot{};
        }
        if (NiPtrArrayDetail::Raw(m_kHead) == item) {
            Slot taken = std::move(m_kHead);
            m_kHead = Slot{};
            if (Node* n = m_pkNext) {
                m_kHead = std::move(n->item);
                m_pkNext = n->next;
                delete n;
            }
            return taken;
        }
        for (Node** link = &m_pkNext; *link != nullptr; link = &(*link)->next) {
            if (NiPtrArrayDetail::Raw((*link)->item) == item) {
                Node* n = *link;
                Slot taken = std::move(n->item);
                *link = n->next;
                delete n;
                return taken;
            }
        }
        return Slot{};
    }

    bool Contains(const T* item) const
    {
        for (T* p : *this) {
            if (p == item) {
                return true;
            }
        }
        return false;
    }

    uint32_t Count() const
    {
        uint32_t n = 0;
        for (T* p : *this) {
            (void)p;
            ++n;
        }
        return n;
    }

    void RemoveAll()
    {
        while (Node* n = m_pkNext) {
            m_pkNext = n->next;
            delete n;
        }
        m_kHead = Slot{};
    }

    // Walks the items newest first.
    class Iterator {
    public:
        Iterator(const NiTLinkedList* list, const Node* node, bool atHead) : m_pkList(list), m_pkNode(node), m_bAtHead(atHead) {}
        T* operator*() const { return m_bAtHead ? m_pkList->Head() : NiPtrArrayDetail::Raw(m_pkNode->item); }
        Iterator& operator++()
        {
            if (m_bAtHead) {
                m_bAtHead = false;
                m_pkNode = m_pkList->m_pkNext;
            } else {
                m_pkNode = m_pkNode->next;
            }
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_bAtHead == other.m_bAtHead && m_pkNode == other.m_pkNode; }

    private:
        const NiTLinkedList* m_pkList;
        const Node* m_pkNode;
        bool m_bAtHead;
    };
    Iterator begin() const { return IsEmpty() ? end() : Iterator(this, nullptr, true); }
    Iterator end() const { return Iterator(this, nullptr, false); }

private:
    Slot m_kHead{};
    Node* m_pkNext = nullptr;
};

template <class T>
using NiLinkedPtrList = NiTLinkedList<T, T*>;
template <class T>
using NiRefList = NiTLinkedList<T, NiRefPtr<T>>;
