/*
 * Writes a whole buffer to a descriptor, resuming after partial or interrupted writes; when it
 * returns false, part of the data may already be written.
 */
#include "core/logic/UtilFileIo.h"

#include <cerrno>
#include <unistd.h>

bool WriteAll(int iFd, const void *iData, size_t iSize)
{
    const char *data = static_cast<const char *>(iData);
    while (iSize > 0) {
        const ssize_t count = ::write(iFd, data, iSize);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        data += count;
        iSize -= size_t(count);
    }
    return true;
}
