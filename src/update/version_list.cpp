// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/version_list.h"

#include "platform/regex_extract.h"
#include "platform/gbk.h"

#include <QRegularExpression>

QString extractField(const char* pattern, const QString& text)
{
    RegexRequest request;
    request.group = 1;
    request.dotMatchesLineBreaks = true;
    return regexExtract(QString::fromUtf8(pattern), text, request);
}

namespace {

// A field whose value is empty: as "." also matches line breaks, the lazy expressions
// then run on through the next tag line, and the "value" starts with it.
QString ownValue(const char* pattern, const QString& text)
{
    static const QRegularExpression startsWithTag(QStringLiteral(R"(^\s*\[)"));
    const QString value = extractField(pattern, text);
    return startsWithTag.match(value).hasMatch() ? QString() : value;
}

} // namespace

std::optional<UpdateOffer> readVersionList(const QByteArray& bytes, const QString& recordedVersion)
{
    const QString text = fromGbk(bytes);
    if (!text.contains(QStringLiteral("版本")))
        return std::nullopt;
    UpdateOffer offer;
    offer.version = ownValue(kVersionPattern, text);
    // A list without a version would otherwise be "new" and record an empty version,
    // which the next start takes for a first run.
    if (offer.version.isEmpty() || offer.version == recordedVersion)
        return std::nullopt;
    const QString files = ownValue(kFilesPattern, text);
    if (files.isEmpty())
        return std::nullopt;
    offer.files = files.split(QStringLiteral("\r\n"));
    offer.forced = extractField(kForcedPattern, text);
    offer.notes = ownValue(kNotesPattern, text);
    return offer;
}
