// SPDX-License-Identifier: GPL-3.0-or-later
// The update check at start-up: the first run only records the version "3.0.0.0";
// every later run asks the update server for its version list and, when it offers
// another version, opens UpdateWindow. All of it runs on the GUI thread.
#pragma once

#include "update/update_options.h"
#include "update/update_window.h"
#include "update/updater.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>

class QNetworkReply;
class UpdateHost;

class UpdateCheck final : public QObject {
    Q_OBJECT
public:
    explicit UpdateCheck(UpdateHost& host, UpdateOptions options = {}, QObject* parent = nullptr);
    // Closes an open update window; a running transfer is cancelled.
    ~UpdateCheck() override;

    // Reads 版本号: empty, records "3.0.0.0" and asks nothing; otherwise fetches the
    // version list, unless no server address or no public key is set.
    void checkForUpdate();

    UpdateWindow* window() const { return window_; }
    Updater* updater() const { return updater_; }

signals:
    // The version list was answered (or could not be fetched); `offered` when the
    // update window opened.
    void listHandled(bool offered);

private:
    void onListArrived(QNetworkReply* reply, const QString& recordedVersion, const QUrl& baseAddress,
                       const QList<QByteArray>& keys);
    void onWindowClosed();

    UpdateHost& host_;
    UpdateOptions options_;
    QNetworkAccessManager network_;
    QPointer<Updater> updater_;
    QPointer<UpdateWindow> window_;
};
