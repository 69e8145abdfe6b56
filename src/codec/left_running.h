// SPDX-License-Identifier: GPL-3.0-or-later
// Work a stop leaves behind that waits for other threads when it is dropped: whoever stops
// hands it over here instead of dropping it where it is, and a pool worker drops it.
// waitForAllTasks() (platform/executor.h) waits for it with the rest.
// Only the GIF writer's pipeline still needs this; it goes once that pipeline's frames are
// tasks of the executor.
#pragma once

#include <memory>

// `work` is dropped on a worker of the pool. It must hold everything that work uses.
void leaveRunning(std::shared_ptr<void> work);
