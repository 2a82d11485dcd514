// A doubly linked list of plain pointers whose three-word nodes (item, next,
// previous) come from the list's own pool: nodes are allocated in blocks of the
// list's block size and recycled through a free chain, so a list that is filled
// and emptied every frame stops allocating once it has reached its largest size.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

template <class T>
class PooledList {
    struct Node {
        T* item;
        Node* next;
        Node* prev;
    };

public:
    explicit PooledList(uint32_t blockSize) : m_uiBlockSize(blockSize == 0 ? 1 : blockSize) {}
    PooledList(const PooledList&) = delete;
    PooledList& operator=(const PooledList&) = delete;

    uint32_t Count() const { return m_uiCount; }
    bool IsEmpty() const { return m_uiCount == 0; }
    // Blocks allocated so far; they are freed with the list.
    uint32_t BlockCount() const { return static_cast<uint32_t>(m_akBlocks.size()); }

    void AddTail(T* item)
    {
        Node* n = AllocateNode();
        n->item = item;
        n->next = nullptr;
        n->prev = m_pkTail;
        if (m_pkTail != nullptr) {
            m_pkTail->next = n;
        } else {
            m_pkHead = n;
        }
        m_pkTail = n;
        ++m_uiCount;
    }

    // Unlinks the first node holding the item, found from the head, and returns it
    // to the free chain; false when no node holds it.
    bool Remove(const T* item)
    {
        for (Node* n = m_pkHead; n != nullptr; n = n->next) {
            if (n->item != item) {
                continue;
            }
            (n->prev != nullptr ? n->prev->next : m_pkHead) = n->next;
            (n->next != nullptr ? n->next->prev : m_pkTail) = n->prev;
            n->next = m_pkFree;
            m_pkFree = n;
            --m_uiCount;
            return true;
        }
        return false;
    }

    // Every node goes back to the free chain; the blocks stay for the next filling.
    void RemoveAll()
    {
        while (Node* n = m_pkHead) {
            m_pkHead = n->next;
            n->next = m_pkFree;
            m_pkFree = n;
        }
        m_pkTail = nullptr;
        m_uiCount = 0;
    }

    // Walks the items from the first added to the last.
    class Iterator {
    public:
        explicit Iterator(const Node* node) : m_pkNode(node) {}
        T* operator*() const { return m_pkNode->item; }
        Iterator& operator++()
        {
            m_pkNode = m_pkNode->next;
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_pkNode == other.m_pkNode; }

    private:
        const Node* m_pkNode;
    };
    Iterator begin() const { return Iterator(m_pkHead); }
    Iterator end() const { return Iterator(nullptr); }

private:
    // A node from the free chain; an empty chain first receives a new block.
    Node* AllocateNode()
    {
        if (m_pkFree == nullptr) {
            m_akBlocks.push_back(std::make_unique<Node[]>(m_uiBlockSize));
            Node* block = m_akBlocks.back().get();
            for (uint32_t i = 0; i < m_uiBlockSize; ++i) {
                block[i].next = i + 1 < m_uiBlockSize ? &block[i + 1] : nullptr;
            }
            m_pkFree = block;
        }
        Node* n = m_pkFree;
        m_pkFree = n->next;
        return n;
    }

    uint32_t m_uiBlockSize;
    std::vector<std::unique_ptr<Node[]>> m_akBlocks;
    Node* m_pkFree = nullptr;
    Node* m_pkHead = nullptr;
    Node* m_pkTail = nullptr;
    uint32_t m_uiCount = 0;
};
