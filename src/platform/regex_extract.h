// SPDX-License-Identifier: GPL-3.0-or-later
// The program's one door to regular expressions: the text of a match, or of one of its
// groups, from the first match at or after a position or from the list of all matches.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

struct RegexRequest {
    // The capturing group whose text is taken (1 = the first); none: the whole match.
    std::optional<int> group;
    // False: the first match at or after startPosition. True: every match of the text.
    bool allMatches = false;
    // All-matches mode: emptied, then filled with the non-empty texts in match order.
    QStringList* matches = nullptr;
    // All-matches mode: the 1-based element returned (0 means 1; past the end: the last).
    int matchIndex = 0;
    // First-match mode: the 1-based position the search starts at.
    int startPosition = 1;
    // First-match mode: the 1-based position of the returned text; -1 whenever the result
    // is empty (in all-matches mode only then, else left alone).
    int* position = nullptr;
    // "." also matches line breaks.
    bool dotMatchesLineBreaks = false;
};

// The taken text, or "" when nothing matched, the taken text is empty or the pattern does
// not compile. Keeps nothing between calls, so it may run on several threads at once.
QString regexExtract(const QString& pattern, const QString& text, const RegexRequest& request = {});
