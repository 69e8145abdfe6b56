// SPDX-License-Identifier: GPL-3.0-or-later
// A mark an object carries so that a request queued for later (a frame to show once it is
// read, say) can tell whether the object is still there without keeping it alive or
// counting on the order things are destroyed in: the request holds watch() and finds it
// expired once the object has gone. A copy of the object carries a mark of its own, and
// assigning to the object keeps its mark (it is still the same object).
#pragma once

#include <memory>

class LifeMark {
public:
    LifeMark() = default;
    LifeMark(const LifeMark&) {}
    LifeMark& operator=(const LifeMark&) { return *this; }

    std::weak_ptr<const void> watch() const { return alive_; }

private:
    std::shared_ptr<const char> alive_ = std::make_shared<const char>('\0');
};
