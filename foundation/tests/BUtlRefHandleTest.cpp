#include "foundation/BUtlRefHandle.h"

#include <gtest/gtest.h>

#include <utility>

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
