#pragma once

// A list of small movable values held in blocks of BlockSize, each block a ring. Reading an
// element costs two loads more than a vector's; an insert or an erase in the middle moves the
// elements of one block and one element of each later block, so that in a list of 100,000 rows
// it does not move the whole list after it. Every block but the last is full, so an element's
// block is its index over the block size.
//
// Elements are moved by move assignment into default-constructed slots: an empty slot is a
// default-constructed value, and a value moved from is left empty.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

template <class T, int Shift = 10> class TBlockList {
public:
    static constexpr size_t BlockSize = size_t(1) << Shift;

    TBlockList() = default;
    TBlockList(const TBlockList&) = delete;
    TBlockList& operator=(const TBlockList&) = delete;
    ~TBlockList() { clear(); }

    size_t size() const { return count; }
    bool empty() const { return count == 0; }

    T& operator[](size_t I) {
        Block& b = blocks[I >> Shift];
        return b.Items[(b.Head + I) & Mask];
    }
    const T& operator[](size_t I) const {
        const Block& b = blocks[I >> Shift];
        return b.Items[(b.Head + I) & Mask];
    }

    void push_back(T&& V) {
        if ((count & Mask) == 0) addBlock();
        (*this)[count] = std::move(V);
        ++count;
    }

    // Puts V at Position (0 ≤ Position ≤ size()); the elements from there on move up one place.
    void insert(size_t Position, T&& V) {
        if (Position >= count) {
            push_back(std::move(V));
            return;
        }
        if ((count & Mask) == 0) addBlock();
        const size_t first = Position >> Shift;
        // each later block takes the last element of the block before it at its front
        for (size_t k = (count >> Shift); k > first; --k) {
            Block& to = blocks[k];
            Block& from = blocks[k - 1];
            to.Head = (to.Head - 1) & Mask;
            to.Items[to.Head] = std::move(from.Items[(from.Head + Mask) & Mask]);
        }
        // in Position's block, the elements after it move up to the place its last one left
        Block& b = blocks[first];
        const size_t at = Position & Mask;
        const size_t last = (first == (count >> Shift)) ? (count & Mask) : Mask;
        for (size_t i = last; i > at; --i)
            b.Items[(b.Head + i) & Mask] = std::move(b.Items[(b.Head + i - 1) & Mask]);
        b.Items[(b.Head + at) & Mask] = std::move(V);
        ++count;
    }

    // Takes the element at Position out; the elements after it move down one place.
    T erase(size_t Position) {
        const size_t first = Position >> Shift;
        const size_t lastBlock = (count - 1) >> Shift;
        Block& b = blocks[first];
        const size_t at = Position & Mask;
        T gone = std::move(b.Items[(b.Head + at) & Mask]);
        const size_t last = first == lastBlock ? ((count - 1) & Mask) : Mask;
        for (size_t i = at; i < last; ++i)
            b.Items[(b.Head + i) & Mask] = std::move(b.Items[(b.Head + i + 1) & Mask]);
        // each later block gives its first element to the end of the block before it
        for (size_t k = first + 1; k <= lastBlock; ++k) {
            Block& to = blocks[k - 1];
            Block& from = blocks[k];
            to.Items[(to.Head + Mask) & Mask] = std::move(from.Items[from.Head]);
            from.Head = (from.Head + 1) & Mask;
        }
        --count;
        if ((count & Mask) == 0) dropLastBlock();
        return gone;
    }

    void pop_back() { erase(count - 1); }

    // Room for N elements without a new block list.
    void reserve(size_t N) {
        const size_t want = (N + Mask) >> Shift;
        if (want > blocks.capacity()) blocks.reserve(std::max(want, 2 * blocks.capacity()));
    }

    void clear() {
        while (!blocks.empty()) {
            Block& b = blocks.back();
            for (size_t i = BlockSize; i-- > 0;)
                b.Items[i] = T();
            blocks.pop_back();
        }
        count = 0;
    }
    void shrink_to_fit() {
        blocks.shrink_to_fit();
        spare.reset();
    }

private:
    static constexpr size_t Mask = BlockSize - 1;
    struct Block {
        std::unique_ptr<T[]> Items;
        size_t Head = 0;
    };
    void addBlock() {
        Block b;
        b.Items = spare ? std::move(spare) : std::make_unique<T[]>(BlockSize);
        blocks.push_back(std::move(b));
    }
    // The last block, now empty, is kept for the next one (an insert and a delete at a block's
    // edge would otherwise make and free one each time).
    void dropLastBlock() {
        if (blocks.empty()) return;
        if (!spare) spare = std::move(blocks.back().Items);
        blocks.pop_back();
    }

    std::vector<Block> blocks;
    std::unique_ptr<T[]> spare; // an empty block kept for the next one
    size_t count = 0;
};
