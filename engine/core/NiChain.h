// Helpers for the engine's singly linked chains of counted objects (extra data,
// controllers), where each object holds the next through a member NiRefPtr and
// answers Next().
#pragma once

#include <utility>

#include "engine/core/NiRefPtr.h"

// True when the chain that starts at from reaches item.
template <class T>
bool NiChainHolds(const T* from, const T* item)
{
    for (const T* p = from; p != nullptr; p = p->Next()) {
        if (p == item) {
            return true;
        }
    }
    return false;
}

// Releases the rest of a chain link by link, where releasing it through the
// destructors would nest one destructor per link. Called by a destructor with its
// own next member.
template <class T>
void NiReleaseChain(NiRefPtr<T>& next, NiRefPtr<T> T::*member)
{
    NiRefPtr<T> rest = std::move(next);
    while (rest && rest->RefCount() == 1) {
        NiRefPtr<T> after = std::move((*rest).*member);
        rest = std::move(after);
    }
}
