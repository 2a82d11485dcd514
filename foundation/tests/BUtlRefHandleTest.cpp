#include "foundation/BUtlRefHandle.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

namespace {

// Counts its own destructions, so a test sees exactly when the last handle went.
struct Counted {
    explicit Counted(int* destroyed) : m_destroyed(destroyed) {}
    virtual ~Counted() { ++*m_destroyed; }
    int* m_destroyed;
};

struct DerivedA : Counted {
    using Counted::Counted;
    int a = 7;
};

struct DerivedB : Counted {
    using Counted::Counted;
};

// Releases the handle that holds it from its destructor, as an owner that drops
// its own registration when it goes.
struct ReleasesItsHolder : Counted {
    ReleasesItsHolder(int* destroyed, BUtlRefHandle<Counted>* holder) : Counted(destroyed), holder(holder) {}
    ~ReleasesItsHolder() override { holder->Release(); }
    BUtlRefHandle<Counted>* holder;
};

}  // namespace

TEST(BUtlRefHandle, LastOfThreeCopiesDestroysOnce)
{
    int destroyed = 0;
    auto* first = new BUtlRefHandle<Counted>(new Counted(&destroyed));
    EXPECT_EQ(first->GetCount(), 1u);
    auto* second = new BUtlRefHandle<Counted>(*first);
    auto* third = new BUtlRefHandle<Counted>(*second);
    EXPECT_EQ(first->GetCount(), 3u);
    EXPECT_EQ(first->Get(), third->Get());

    delete second;
    EXPECT_EQ(first->GetCount(), 2u);
    delete first;
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(third->GetCount(), 1u);
    delete third;
    EXPECT_EQ(destroyed, 1);
}

TEST(BUtlRefHandle, SelfAssignmentKeepsTheCount)
{
    int destroyed = 0;
    BUtlRefHandle<Counted> h(new Counted(&destroyed));
    BUtlRefHandle<Counted> copy(h);
    BUtlRefHandle<Counted>& alias = h;
    h = alias;
    EXPECT_EQ(h.GetCount(), 2u);
    EXPECT_EQ(destroyed, 0);
    // A handle sharing the same cell assigned over it ends with the same count.
    h = copy;
    EXPECT_EQ(h.GetCount(), 2u);
    EXPECT_EQ(destroyed, 0);
}

TEST(BUtlRefHandle, AssignmentReleasesTheOldObject)
{
    int destroyedOld = 0;
    int destroyedNew = 0;
    BUtlRefHandle<Counted> h(new Counted(&destroyedOld));
    BUtlRefHandle<Counted> other(new Counted(&destroyedNew));
    h = other;
    EXPECT_EQ(destroyedOld, 1);
    EXPECT_EQ(destroyedNew, 0);
    EXPECT_EQ(other.GetCount(), 2u);
}

TEST(BUtlRefHandle, EmptyHandleHasACountOfItsOwn)
{
    BUtlRefHandle<Counted> empty;
    EXPECT_EQ(empty.Get(), nullptr);
    EXPECT_FALSE(empty);
    EXPECT_EQ(empty.GetCount(), 1u);
    BUtlRefHandle<Counted> copy(empty);
    EXPECT_EQ(empty.GetCount(), 2u);
}

TEST(BUtlRefHandle, MoveAndExplicitReleaseLeaveAReleasedHandle)
{
    int destroyed = 0;
    BUtlRefHandle<Counted> h(new Counted(&destroyed));
    BUtlRefHandle<Counted> moved(std::move(h));
    EXPECT_EQ(moved.GetCount(), 1u);
    EXPECT_EQ(h.GetCount(), 0u);  // NOLINT: the moved-from state is specified
    EXPECT_EQ(h.Get(), nullptr);  // NOLINT

    BUtlRefHandle<Counted> copyOfReleased(h);  // NOLINT
    EXPECT_EQ(copyOfReleased.GetCount(), 0u);

    moved.Release();
    EXPECT_EQ(destroyed, 1);
    moved.Release();  // a second release does nothing
    EXPECT_EQ(destroyed, 1);

    moved = BUtlRefHandle<Counted>(new Counted(&destroyed));
    EXPECT_EQ(moved.GetCount(), 1u);
}

TEST(BUtlRefHandle, TypedHandleChecksTheClass)
{
    int destroyed = 0;
    BUtlRefHandle<Counted> base(new DerivedA(&destroyed));

    BUtlRefHandle<DerivedA> asA(base);
    ASSERT_NE(asA.Get(), nullptr);
    EXPECT_EQ(asA->a, 7);
    EXPECT_EQ(base.GetCount(), 2u);

    BUtlRefHandle<DerivedB> asB(base);
    EXPECT_EQ(asB.Get(), nullptr);
    EXPECT_EQ(asB.GetCount(), 1u);  // its own cell, not the message's
    EXPECT_EQ(base.GetCount(), 2u);

    // Made from a temporary, the typed handle ends with the temporary's reference.
    BUtlRefHandle<DerivedA> fromTemporary{BUtlRefHandle<Counted>(base)};
    EXPECT_EQ(base.GetCount(), 3u);

    // Back up to the base type, implicitly.
    BUtlRefHandle<Counted> up = asA;
    EXPECT_EQ(base.GetCount(), 4u);

    base.Release();
    asA.Release();
    fromTemporary.Release();
    EXPECT_EQ(destroyed, 0);
    up.Release();
    EXPECT_EQ(destroyed, 1);  // deleted through the base, by its virtual destructor
}

TEST(BUtlRefHandle, ObjectThatReleasesItsHolderWhenDestroyedGoesOnce)
{
    int destroyed = 0;
    BUtlRefHandle<Counted> holder;
    holder = BUtlRefHandle<Counted>(new ReleasesItsHolder(&destroyed, &holder));
    holder.Release();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(holder.GetCount(), 0u);

    // The same through assignment: the old object's destructor finds its
    // holder released, and the holder then takes the new object.
    holder = BUtlRefHandle<Counted>(new ReleasesItsHolder(&destroyed, &holder));
    holder = BUtlRefHandle<Counted>(new Counted(&destroyed));
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(holder.GetCount(), 1u);
}

// Count cells are reused per thread: handles made, copied and released on two
// threads at once, and handles made on one thread and released on another,
// keep their counts.
TEST(BUtlRefHandle, HandlesOnSeveralThreadsKeepTheirCounts)
{
    std::vector<BUtlRefHandle<Counted>> madeHere;
    int destroyedHere = 0;
    for (int i = 0; i < 3000; ++i) {
        madeHere.emplace_back(new Counted(&destroyedHere));
    }
    const auto churn = [](int* destroyed, int* wrong) {
        for (int i = 0; i < 20000; ++i) {
            BUtlRefHandle<Counted> a(new Counted(destroyed));
            BUtlRefHandle<Counted> b(a);
            const BUtlRefHandle<Counted> empty;
            if (a.GetCount() != 2 || empty.GetCount() != 1) {
                ++*wrong;
            }
        }
    };
    int destroyed[2] = {0, 0};
    int wrong[2] = {0, 0};
    std::thread first(churn, &destroyed[0], &wrong[0]);
    std::thread second([&] {
        churn(&destroyed[1], &wrong[1]);
        madeHere.clear();
    });
    first.join();
    second.join();
    EXPECT_EQ(destroyed[0], 20000);
    EXPECT_EQ(destroyed[1], 20000);
    EXPECT_EQ(wrong[0] + wrong[1], 0);
    EXPECT_EQ(destroyedHere, 3000);

    BUtlRefHandle<Counted> after(new Counted(&destroyedHere));
    BUtlRefHandle<Counted> copy(after);
    EXPECT_EQ(after.GetCount(), 2u);
}
