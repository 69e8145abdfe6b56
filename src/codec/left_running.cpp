// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/left_running.h"

#include "platform/executor.h"

void leaveRunning(std::shared_ptr<void> work)
{
    if (work)
        runTask([work = std::move(work)]() mutable { work.reset(); });
}
