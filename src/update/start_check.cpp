// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/start_check.h"

namespace {

constexpr char kAnswerStart[] = "Tamberly ";

} // namespace

QByteArray startCheckAnswer(const QString& version)
{
    return QByteArray(kAnswerStart) + version.toUtf8() + '\n';
}

bool isStartCheckAnswer(const QByteArray& output)
{
    const qsizetype end = output.indexOf('\n');
    const QByteArray line = (end < 0 ? output : output.left(end)).trimmed();
    return line.startsWith(kAnswerStart) && line.size() > qsizetype(sizeof kAnswerStart - 1);
}
