// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/network_fetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {

constexpr char kTooLarge[] = "tamberlyTooLarge";
constexpr char kLimit[] = "tamberlyLimit";

} // namespace

QNetworkRequest updateRequest(const QUrl& url, int timeoutMs)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    return request;
}

QNetworkReply* fetchBytes(QNetworkAccessManager& network, const QUrl& url, int timeoutMs, qint64 maxBytes)
{
    QNetworkReply* reply = network.get(updateRequest(url, timeoutMs));
    reply->setProperty(kLimit, maxBytes);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64) {
        if (received > maxBytes && !reply->property(kTooLarge).toBool()) {
            reply->setProperty(kTooLarge, true);
            reply->abort();
        }
    });
    return reply;
}

std::optional<QByteArray> fetchedBytes(QNetworkReply* reply)
{
    if (reply->error() != QNetworkReply::NoError || reply->property(kTooLarge).toBool())
        return std::nullopt;
    QByteArray bytes = reply->readAll();
    if (bytes.size() > reply->property(kLimit).toLongLong())
        return std::nullopt;
    return bytes;
}

bool isUpdateAddress(const QUrl& url)
{
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") && !url.host().isEmpty();
}
