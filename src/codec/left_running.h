// SPDX-License-Identifier: GPL-3.0-or-later
// Work a stop leaves behind on other threads (frames being quantized, coded, decoded or
// compressed): whoever stops hands it over here instead of waiting for it, and it ends
// on its own. What is still running when the program ends is waited for then.
#pragma once

#include <memory>

// `work` is dropped on a thread of its own: dropping it waits for what it holds (futures
// of std::async, for example) to end. It must hold everything that work uses.
void leaveRunning(std::shared_ptr<void> work);

// Waits until everything handed over so far has ended.
void waitForLeftWork();
