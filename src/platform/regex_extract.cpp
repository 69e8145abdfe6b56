// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/regex_extract.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

QString taken(const QRegularExpressionMatch& match, const RegexRequest& request, qsizetype* start = nullptr)
{
    const int group = request.group.value_or(0);
    if (group < 0 || group > match.lastCapturedIndex())
        return QString();
    if (start)
        *start = match.capturedStart(group);
    return match.captured(group);
}

} // namespace

QString regexExtract(const QString& pattern, const QString& text, const RegexRequest& request)
{
    QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
    if (request.dotMatchesLineBreaks)
        options |= QRegularExpression::DotMatchesEverythingOption;
    const QRegularExpression expression(pattern, options);
    const auto setPosition = [&request](int value) {
        if (request.position)
            *request.position = value;
    };

    if (!request.allMatches) {
        if (!expression.isValid()) {
            setPosition(-1);
            return QString();
        }
        const qsizetype from = std::clamp<qsizetype>(qsizetype(request.startPosition) - 1, 0, text.size());
        const QRegularExpressionMatch match = expression.match(text, from);
        qsizetype start = -1;
        const QString result = match.hasMatch() ? taken(match, request, &start) : QString();
        setPosition(result.isEmpty() ? -1 : int(start + 1));
        return result;
    }

    QStringList found;
    if (expression.isValid()) {
        QRegularExpressionMatchIterator it = expression.globalMatch(text);
        while (it.hasNext()) {
            const QString piece = taken(it.next(), request);
            if (!piece.isEmpty())
                found << piece;
        }
    }
    if (request.matches)
        *request.matches = found;
    if (found.isEmpty()) {
        setPosition(-1);
        return QString();
    }
    const int index = std::clamp(request.matchIndex < 1 ? 1 : request.matchIndex, 1, int(found.size()));
    return found.at(index - 1);
}
