// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/update_check.h"

#include "core/settings.h"
#include "platform/log.h"
#include "platform/signature.h"
#include "update/network_fetch.h"
#include "update/update_host.h"
#include "update/update_window.h"
#include "update/updater.h"
#include "update/version_list.h"

#include <QNetworkReply>

namespace {

QString versionKey(const char* key)
{
    return QString::fromUtf8(key);
}

} // namespace

UpdateCheck::UpdateCheck(UpdateHost& host, UpdateOptions options, QObject* parent)
    : QObject(parent), host_(host), options_(options)
{
}

UpdateCheck::~UpdateCheck()
{
    if (window_) {
        window_->disconnect(this);
        delete window_;
    }
    delete updater_;
}

void UpdateCheck::checkForUpdate()
{
    Settings& settings = host_.settings();
    const QString section = versionKey(kSectionVersion);
    const QString recorded = settings.read(section, versionKey(kKeyVersion));
    if (recorded.isEmpty()) {
        settings.write(section, versionKey(kKeyVersion), QString::fromUtf8(kFirstRunVersion));
        return;
    }
    QString address = settings.read(section, versionKey(kKeyUpdateAddress)).trimmed();
    if (address.isEmpty())
        return; // no update server: no check
    while (address.endsWith(u'/'))
        address.chop(1);
    const QUrl base(address + QString::fromUtf8(kUpdateFolder));
    if (!isUpdateAddress(base)) {
        qCWarning(lcUpdate) << "no update check: the server address is no http or https address:" << address;
        return;
    }
    QStringList rejected;
    const QList<QByteArray> keys = parseEd25519Keys(settings.read(section, versionKey(kKeyUpdateKeys)), &rejected);
    for (const QString& key : rejected)
        qCWarning(lcUpdate) << "an update key that is no 32-byte key in hex is left out:" << key;
    if (keys.isEmpty()) {
        qCWarning(lcUpdate) << "no update check: no public key to check update files with";
        return;
    }
    QNetworkReply* reply = fetchBytes(network_, updateFileAddress(base, QString::fromUtf8(kVersionListName)),
                                      options_.listTimeoutMs, options_.maxListBytes);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, recorded, base, keys] { onListArrived(reply, recorded, base, keys); });
}

void UpdateCheck::onListArrived(QNetworkReply* reply, const QString& recordedVersion, const QUrl& baseAddress,
                                const QList<QByteArray>& keys)
{
    reply->deleteLater();
    const std::optional<QByteArray> bytes = fetchedBytes(reply);
    if (!bytes) {
        qCInfo(lcUpdate) << "no version list:" << reply->errorString();
        emit listHandled(false);
        return;
    }
    std::optional<UpdateOffer> offer = readVersionList(*bytes, recordedVersion);
    if (!offer) {
        emit listHandled(false);
        return;
    }
    updater_ = new Updater(host_, network_, UpdatePlan{*offer, baseAddress, keys}, options_, this);
    window_ = new UpdateWindow(*updater_);
    connect(updater_, &Updater::replaced, window_, &QWidget::close);
    connect(window_, &QObject::destroyed, this, &UpdateCheck::onWindowClosed);
    window_->show();
    emit listHandled(true);
}

void UpdateCheck::onWindowClosed()
{
    // 暂不更新 (or the window closed otherwise) before the program was replaced: the
    // update stops there and replaces nothing.
    if (updater_)
        updater_->stop();
    // A forced update that did not replace the program ends the program; the recorded
    // version stays.
    if (updater_ && updater_->state() != Updater::State::Done && updater_->plan().offer.isForced())
        host_.endProgram();
}
