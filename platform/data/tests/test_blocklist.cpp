// The block list behind the in-memory datasets' rows against a vector doing the same: inserts,
// erases and appends at every place relative to the block edges, with owning elements, so that
// a lost, doubled or misplaced element shows (and the sanitizers see a leak or a double free).
#include "BlockList.h"

#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace {

using Owned = std::unique_ptr<int>;
using Small = TBlockList<Owned, 2>; // blocks of four: every few elements an edge

std::vector<int> contents(const Small& L) {
    std::vector<int> out;
    for (size_t i = 0; i < L.size(); ++i)
        out.push_back(L[i] ? *L[i] : -1);
    return out;
}

std::vector<int> contents(const std::vector<Owned>& V) {
    std::vector<int> out;
    for (const Owned& p : V)
        out.push_back(*p);
    return out;
}

TEST(BlockListTest, InsertsAndErasesAtEveryPlaceKeepTheOrderOfAVector) {
    // (size before, position, insert or erase): each place of a block, the edges, the ends
    struct Case {
        int Size, Position;
        bool Insert;
    };
    const Case cases[] = {
        {0, 0, true},  {3, 0, true},   {4, 0, true},    {4, 4, true},   {5, 4, true},
        {8, 3, true},  {8, 4, true},   {9, 8, true},    {11, 1, true},  {12, 12, true},
        {1, 0, false}, {4, 3, false},  {5, 4, false},   {5, 0, false},  {8, 7, false},
        {9, 3, false}, {12, 0, false}, {13, 12, false}, {13, 6, false}, {16, 15, false},
    };
    for (const Case& c : cases) {
        Small list;
        std::vector<Owned> model;
        for (int i = 0; i < c.Size; ++i) {
            list.push_back(std::make_unique<int>(i));
            model.push_back(std::make_unique<int>(i));
        }
        if (c.Insert) {
            list.insert(size_t(c.Position), std::make_unique<int>(100));
            model.insert(model.begin() + c.Position, std::make_unique<int>(100));
        } else {
            const Owned gone = list.erase(size_t(c.Position));
            ASSERT_TRUE(gone);
            EXPECT_EQ(*gone, c.Position);
            model.erase(model.begin() + c.Position);
        }
        EXPECT_EQ(contents(list), contents(model))
            << (c.Insert ? "insert" : "erase") << " at " << c.Position << " of " << c.Size;
        EXPECT_EQ(list.size(), model.size());
    }
}

TEST(BlockListTest, ThousandsOfMixedChangesLeaveWhatAVectorLeaves) {
    std::mt19937 random(7);
    Small list;
    std::vector<Owned> model;
    int next = 0;
    for (int step = 0; step < 4000; ++step) {
        const int what = int(random() % 10);
        if (what < 4 || model.empty()) {
            const size_t at = random() % (model.size() + 1);
            list.insert(at, std::make_unique<int>(next));
            model.insert(model.begin() + ptrdiff_t(at), std::make_unique<int>(next));
            ++next;
        } else if (what < 6) {
            list.push_back(std::make_unique<int>(next));
            model.push_back(std::make_unique<int>(next));
            ++next;
        } else if (what < 9) {
            const size_t at = random() % model.size();
            const Owned gone = list.erase(at);
            ASSERT_TRUE(gone);
            ASSERT_EQ(*gone, *model[at]) << "step " << step;
            model.erase(model.begin() + ptrdiff_t(at));
        } else {
            list.pop_back();
            model.pop_back();
        }
        ASSERT_EQ(contents(list), contents(model)) << "step " << step;
    }
    // emptied to nothing and filled again: the block kept aside is whole and empty
    while (list.size() > 0)
        list.erase(0);
    EXPECT_TRUE(list.empty());
    for (int i = 0; i < 9; ++i)
        list.insert(0, std::make_unique<int>(i));
    EXPECT_EQ(contents(list), (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1, 0}));
    list.clear();
    EXPECT_EQ(list.size(), 0u);
    list.push_back(std::make_unique<int>(5));
    EXPECT_EQ(contents(list), std::vector<int>{5});
}

} // namespace
