// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/updater.h"

#include "core/settings.h"
#include "platform/file_replace.h"
#include "platform/log.h"
#include "platform/prompts.h"
#include "platform/signature.h"
#include "update/network_fetch.h"
#include "update/update_files.h"
#include "update/update_host.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>
#include <cmath>

QUrl updateFileAddress(const QUrl& baseAddress, const QString& name)
{
    QUrl url = baseAddress;
    url.setPath(baseAddress.path() + name, QUrl::DecodedMode);
    return url;
}

Updater::Updater(UpdateHost& host, QNetworkAccessManager& network, UpdatePlan plan, UpdateOptions options,
                 QObject* parent)
    : QObject(parent), host_(host), network_(network), plan_(std::move(plan)), options_(options)
{
}

Updater::~Updater()
{
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
    if (state_ == State::Downloading)
        dropDownload();
}

int Updater::progressPercent() const
{
    if (!(reportedSize_ > 0))
        return 0;
    return int(std::clamp(std::lround(double(received_) / reportedSize_ * 100.0), 0L, 100L));
}

QString Updater::folder() const
{
    return QFileInfo(host_.programPath()).absolutePath();
}

void Updater::begin()
{
    if (state_ != State::Waiting)
        return;
    state_ = State::Downloading;
    fileIndex_ = 1;
    lastIndex_ = int(plan_.offer.files.size()) - 1;
    startDownload();
}

void Updater::dropDownload()
{
    download_.close();
    if (!fileName_.isEmpty() && isPlainUpdateFileName(fileName_))
        QFile::remove(downloadPath(folder(), fileName_));
}

void Updater::fail(const QString& why)
{
    if (reply_) {
        reply_->disconnect(this);
        reply_->deleteLater();
        reply_ = nullptr;
    }
    dropDownload();
    state_ = State::Failed;
    failure_ = why;
    qCWarning(lcUpdate) << "update stopped:" << why;
    emit failed(why);
}

void Updater::startDownload()
{
    fileName_ = plan_.offer.files.value(fileIndex_ - 1);
    received_ = 0;
    reportedSize_ = 0;
    tooLarge_ = false;
    if (!isPlainUpdateFileName(fileName_)) {
        const QString name = fileName_;
        fileName_.clear(); // nothing of it to remove
        fail(QStringLiteral("服务器给出的文件名“%1”不是单纯的文件名").arg(name));
        return;
    }
    const QString path = downloadPath(folder(), fileName_);
    QFile::remove(path);
    download_.setFileName(path);
    // NewOnly: a link left under that name is not followed.
    if (!download_.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        const QString why = download_.errorString();
        fileName_.clear();
        fail(QStringLiteral("无法建立 %1：%2").arg(path, why));
        return;
    }
    QNetworkReply* reply =
        network_.get(updateRequest(updateFileAddress(plan_.baseAddress, fileName_), options_.transferTimeoutMs));
    reply_ = reply;
    // An error page is no part of the file: it neither counts nor is kept.
    auto errorPage = [reply] { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 300; };
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, errorPage] {
        if (errorPage())
            return;
        const QByteArray chunk = reply->readAll();
        received_ += chunk.size();
        if (received_ > options_.maxFileBytes) {
            tooLarge_ = true;
            reply->abort();
            return;
        }
        if (download_.write(chunk) != chunk.size())
            reply->abort();
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, errorPage](qint64, qint64 total) {
        if (total > 0 && !errorPage())
            reportedSize_ = double(total);
    });
    connect(reply, &QNetworkReply::finished, this, &Updater::onFileArrived);
}

void Updater::onFileArrived()
{
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->deleteLater();
    const QByteArray rest =
        reply->isOpen() && reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    received_ += rest.size();
    const bool written = download_.write(rest) == rest.size() && download_.flush();
    download_.close();
    if (tooLarge_)
        return fail(QStringLiteral("%1 超过 %2 字节").arg(fileName_).arg(options_.maxFileBytes));
    if (reply->error() != QNetworkReply::NoError)
        return fail(QStringLiteral("下载 %1 失败：%2").arg(fileName_, reply->errorString()));
    if (!written || received_ > options_.maxFileBytes)
        return fail(QStringLiteral("无法写入 %1").arg(download_.fileName()));

    QNetworkReply* signature =
        fetchBytes(network_, updateFileAddress(plan_.baseAddress, fileName_ + QStringLiteral(".sig")),
                   options_.transferTimeoutMs, options_.maxSignatureBytes);
    reply_ = signature;
    connect(signature, &QNetworkReply::finished, this, &Updater::onSignatureArrived);
}

void Updater::onSignatureArrived()
{
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->deleteLater();
    const std::optional<QByteArray> signature = fetchedBytes(reply);
    if (!signature)
        return fail(QStringLiteral("取不到 %1 的签名：%2").arg(fileName_, reply->errorString()));
    QFile file(downloadPath(folder(), fileName_));
    if (!file.open(QIODevice::ReadOnly) || file.size() > options_.maxFileBytes)
        return fail(QStringLiteral("无法读取 %1").arg(file.fileName()));
    const QByteArray bytes = file.readAll();
    file.close();
    if (!verifyEd25519(bytes, *signature, plan_.keys))
        return fail(QStringLiteral("%1 的签名不对").arg(fileName_));

    if (fileIndex_ < lastIndex_) {
        QString why;
        if (!installUpdateFile(folder(), fileName_, options_.zipLimits, &why))
            return fail(QStringLiteral("无法安装 %1：%2").arg(fileName_, why));
        ++fileIndex_;
        startDownload();
        return;
    }
    finishUpdate();
}

void Updater::finishUpdate()
{
    const QString program = host_.programPath();
    QString why;
    const std::optional<QString> replacement =
        replacementFile(folder(), fileName_, QFileInfo(program).fileName(), options_.zipLimits, &why);
    if (!replacement)
        return fail(QStringLiteral("%1 里没有新的程序：%2").arg(fileName_, why));
    // The program's file stays at hand under another name until the new one has started.
    const QString kept = program + QStringLiteral(".old");
    if (!keepUnderSecondName(program, kept, &why)) {
        QFile::remove(*replacement);
        return fail(why);
    }
    if (!replaceFile(*replacement, program, true, &why)) {
        QFile::remove(*replacement);
        QFile::remove(kept);
        return fail(why);
    }
    // Recorded before the start: the new program reads it as it starts.
    Settings& settings = host_.settings();
    const QString section = QString::fromUtf8(kSectionVersion), key = QString::fromUtf8(kKeyVersion);
    const QString recorded = settings.read(section, key);
    settings.write(section, key, plan_.offer.version);
    if (!host_.startProgram(program)) {
        qCWarning(lcUpdate) << "the new program did not start:" << program;
        QString restoreWhy;
        const bool restored = replaceFile(kept, program, true, &restoreWhy);
        settings.write(section, key, recorded);
        fail(QStringLiteral("新的程序无法启动"));
        if (restored) {
            host_.prompts().message(QStringLiteral("新版本的程序无法启动，已换回原来的程序。"), QString(),
                                    PromptIcon::Warning);
        } else {
            qCWarning(lcUpdate) << "the old program was not put back:" << restoreWhy;
            host_.prompts().message(QStringLiteral("新版本的程序无法启动，原来的程序也没能换回：%1\n原来的程序在 %2。")
                                        .arg(restoreWhy, QDir::toNativeSeparators(kept)),
                                    QString(), PromptIcon::Critical);
        }
        return;
    }
    QFile::remove(kept);
    state_ = State::Done;
    emit replaced();
    host_.endProgram();
}
