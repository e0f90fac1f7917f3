#pragma once

#include <cstdint>
#include <utility>

namespace Ostrum
{

/** A doubly linked list of values whose head is the most recently added node.

    Indices run from the node farthest from the head (index 0, the oldest) to the head (index
    count - 1): add puts a value at index count, insertFirst at index 0. Reaching index i walks
    count - 1 - i steps from the head, so index operations cost time linear in the distance from
    the head.

    Indices must lie in 0 to count - 1; remove on an empty list, or with an index outside, does
    nothing and answers a default value. The list takes no lock. */
template <typename T>
class LinkedList
{
public:
    struct Node
    {
        T value;
        Node* prev = nullptr; // the neighbour nearer the head, null for the head
        Node* next = nullptr; // the neighbour farther from the head, null for index 0
    };

    LinkedList() = default;
    LinkedList(const LinkedList&) = delete;
    LinkedList& operator=(const LinkedList&) = delete;

    /** Deletes every node, walking from the head. */
    virtual ~LinkedList() { deleteAll(); }

    /** A copy of value in a new node at the head (index count). */
    void add(const T& value)
    {
        Node* node = new Node{ value, nullptr, head };
        if (head != nullptr)
            head->prev = node;
        head = node;
        ++count;
    }

    /** A copy of value in a new node at index 0, after the node farthest from the head. */
    void insertFirst(const T& value)
    {
        Node* last = nodeAt(0);
        if (last == nullptr)
        {
            add(value);
            return;
        }
        Node* node = new Node{ value, last, last->next };
        last->next = node;
        ++count;
    }

    /** Unlinks the node at index, frees it and hands back its value. */
    T remove(int index)
    {
        Node* node = nodeAt(index);
        if (node == nullptr)
            return T();

        if (node->prev != nullptr)
            node->prev->next = node->next;
        if (node->next != nullptr)
            node->next->prev = node->prev;
        if (node == head)
            head = node->next;
        --count;

        T value(std::move(node->value));
        delete node;
        return value;
    }

    /** Deletes every node. */
    void clear()
    {
        deleteAll();
        head = nullptr;
        count = 0;
    }

    int getCount() const noexcept { return count; }
    bool isEmpty() const noexcept { return count == 0; }

    /** The value at index (index in 0 to count - 1). */
    T& get(int index) noexcept { return nodeAt(index)->value; }
    const T& get(int index) const noexcept { return nodeAt(index)->value; }

    /** The index of the first node, counting from index 0, whose value equals value; -1 when
        there is none. */
    int indexOf(const T& value) const
    {
        int index = 0;
        for (const Node* node = lastNode(); node != nullptr; node = node->prev, ++index)
            if (node->value == value)
                return index;
        return -1;
    }

    /** Calls visit(value) for every value from index 0 to count - 1. */
    template <typename Visit>
    void forEach(Visit&& visit) const
    {
        for (const Node* node = lastNode(); node != nullptr; node = node->prev)
            visit(node->value);
    }

    /** Exchanges the contents of two lists. */
    void swapWith(LinkedList& other) noexcept
    {
        std::swap(head, other.head);
        std::swap(count, other.count);
    }

    /** The most recently added node (null when empty). */
    const Node* getHead() const noexcept { return head; }

private:
    Node* nodeAt(int index) const noexcept
    {
        if (index < 0 || index >= count)
            return nullptr;
        Node* node = head;
        for (int steps = count - 1 - index; steps > 0; --steps)
            node = node->next;
        return node;
    }

    /** The node at index 0. */
    Node* lastNode() const noexcept { return nodeAt(0); }

    void deleteAll() noexcept
    {
        Node* node = head;
        while (node != nullptr)
        {
            Node* next = node->next;
            delete node;
            node = next;
        }
    }

    int32_t count = 0;
    Node* head = nullptr;
};

} // namespace Ostrum
