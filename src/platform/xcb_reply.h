// SPDX-License-Identifier: GPL-3.0-or-later
// xcb replies (malloc'ed by xcb) freed when they go out of scope.
#pragma once

#include <cstdlib>
#include <memory>

template <typename T>
struct FreeReply {
    void operator()(T* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply<T>>;
