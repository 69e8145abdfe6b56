// SPDX-License-Identifier: GPL-3.0-or-later
// The program's text-to-number conversion: the leading number of a text, truncated.
#pragma once

#include <QString>

// The number at the start of a text: leading spaces and tabs skipped, an optional
// sign, digits with an optional "." fraction and an optional exponent (e/E, optional
// sign, digits). Anything after it is ignored; no leading number gives 0.
// A value too large for a double gives +/- infinity; never NaN.
double textToReal(const QString& text);

// A real number truncated toward zero and clamped to the int range; NaN gives 0.
int truncateToInt(double value);

// textToReal truncated toward zero and clamped: "12abc" -> 12, "-3.9" -> -3,
// "0.5秒" -> 0, "abc" -> 0, "1e999" -> INT_MAX.
int textToInt(const QString& text);
