/*
 * Subtracts the position from the length in 64 bits, asking a file for its own length rather than
 * its buffer's.
 */
#include "foundation/BUtlBytesLeft.h"

#include "foundation/BUtlBoid.h"
#include "foundation/BUtlFile.h"

int64_t BUtlBytesLeft(const BUtlBoid& boid)
{
    if (boid.IsInvalid()) {
        return -1;
    }
    if (const BUtlFile* file = dynamic_cast<const BUtlFile*>(&boid)) {
        return int64_t(file->GetFileLength()) - int64_t(file->GetPosition());
    }
    return int64_t(boid.GetLength()) - int64_t(boid.GetPosition());
}
