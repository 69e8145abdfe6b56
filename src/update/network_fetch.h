// SPDX-License-Identifier: GPL-3.0-or-later
// HTTP(S) GETs of the update, asynchronous on the GUI thread, with Qt's certificate
// checks as they are.
#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// A GET request that gives up after `timeoutMs` without a byte arriving.
QNetworkRequest updateRequest(const QUrl& url, int timeoutMs);

// Starts a GET whose answer is kept in memory; it is cancelled once more than
// `maxBytes` arrive.
QNetworkReply* fetchBytes(QNetworkAccessManager& network, const QUrl& url, int timeoutMs, qint64 maxBytes);
// The answer of a finished fetchBytes; nothing after an error, a cancelled or an
// oversized transfer.
std::optional<QByteArray> fetchedBytes(QNetworkReply* reply);

// True for an address the update may use: http or https with a host.
bool isUpdateAddress(const QUrl& url);
