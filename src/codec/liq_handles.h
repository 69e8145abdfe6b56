// SPDX-License-Identifier: GPL-3.0-or-later
// libimagequant's objects held so that they are destroyed however a function ends.
#pragma once

#include <libimagequant.h>

#include <memory>

namespace gifcoding {

struct LiqDeleter {
    void operator()(liq_attr* p) const { liq_attr_destroy(p); }
    void operator()(liq_image* p) const { liq_image_destroy(p); }
    void operator()(liq_result* p) const { liq_result_destroy(p); }
    void operator()(liq_histogram* p) const { liq_histogram_destroy(p); }
};
using LiqAttr = std::unique_ptr<liq_attr, LiqDeleter>;
using LiqImage = std::unique_ptr<liq_image, LiqDeleter>;
using LiqResult = std::unique_ptr<liq_result, LiqDeleter>;
using LiqHistogram = std::unique_ptr<liq_histogram, LiqDeleter>;

} // namespace gifcoding
