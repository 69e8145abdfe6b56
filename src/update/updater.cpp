// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/updater.h"

#include "core/settings.h"
#include "platform/file_replace.h"
#include "platform/log.h"
#include "platform/prompts.h"
#include "platform/signature.h"
#include "update/network_fetch.h"
#include "update/start_check.h"
#include "update/update_files.h"
#include "update/update_host.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>

#include <algorithm>
#include <cmath>

namespace {

// What is kept of the check run's output: its answer is one short line.
constexpr qsizetype kCheckOutputKept = 4096;

} // namespace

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
    checkTimer_.setSingleShot(true);
    connect(&checkTimer_, &QTimer::timeout, this, [this] {
        if (!check_)
            return;
        checkTimedOut_ = true;
        check_->kill(); // its finished signal ends the check
    });
}

Updater::~Updater()
{
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
    endCheck();
    if (state_ == State::Downloading || state_ == State::Checking)
        dropDownload();
}

void Updater::stop()
{
    if (state_ != State::Downloading && state_ != State::Checking)
        return;
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
        reply_ = nullptr;
    }
    endCheck();
    fail(QStringLiteral("暂不更新"));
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
    if (!replacement_.isEmpty()) {
        QFile::remove(replacement_);
        replacement_.clear();
    }
}

void Updater::endCheck()
{
    checkTimer_.stop();
    if (QProcess* process = check_) {
        check_ = nullptr;
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(1000);
        }
        process->deleteLater();
    }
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
    replacement_ = *replacement;

    // The new program proves that it runs before anything is replaced: run with the
    // check argument it answers with its version and exits with code 0.
    QFile::setPermissions(replacement_, QFile::permissions(replacement_) | QFileDevice::ExeOwner | QFileDevice::ExeUser
                                            | QFileDevice::ReadOwner | QFileDevice::ReadUser);
    state_ = State::Checking;
    checkOutput_.clear();
    checkTimedOut_ = false;
    auto* process = new QProcess(this);
    check_ = process;
    process->setWorkingDirectory(folder());
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] {
        checkOutput_ += process->read(std::max<qsizetype>(0, kCheckOutputKept - checkOutput_.size()));
        process->readAllStandardOutput();
    });
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            onCheckEnded(QStringLiteral("无法执行"));
    });
    connect(process, &QProcess::finished, this, [this, process](int code, QProcess::ExitStatus status) {
        checkOutput_ += process->read(std::max<qsizetype>(0, kCheckOutputKept - checkOutput_.size()));
        if (checkTimedOut_)
            onCheckEnded(QStringLiteral("%1 秒内没有应答").arg(options_.startCheckTimeoutMs / 1000.0));
        else if (status != QProcess::NormalExit)
            onCheckEnded(QStringLiteral("异常退出"));
        else if (code != 0)
            onCheckEnded(QStringLiteral("退出码 %1").arg(code));
        else if (!isStartCheckAnswer(checkOutput_))
            onCheckEnded(QStringLiteral("没有答出版本"));
        else
            onCheckEnded({});
    });
    checkTimer_.start(options_.startCheckTimeoutMs);
    process->start(replacement_, {QString::fromUtf8(kStartCheckArgument)});
}

void Updater::onCheckEnded(const QString& problem)
{
    if (state_ != State::Checking || !check_)
        return;
    endCheck();
    if (!problem.isEmpty()) {
        qCWarning(lcUpdate) << "the new program did not pass its check run:" << problem;
        fail(QStringLiteral("新的程序无法运行：%1").arg(problem));
        host_.prompts().message(
            QStringLiteral("新版本的程序无法运行（%1），没有更新，原来的程序照常使用。").arg(problem), QString(),
            PromptIcon::Warning);
        return;
    }
    // Ending the program loses the frames it holds: the user decides.
    if (const int frames = host_.heldFrames(); frames > 0) {
        const QPointer<Updater> alive(this);
        const bool agreed = host_.prompts().askYesNo(
            QStringLiteral(
                "新版本已下载好。更新要关闭本程序并启动新版本，现有的 %1 帧不会保留。\n现在关闭程序并更新吗？")
                .arg(frames),
            QString(), PromptIcon::Question);
        if (!alive || state_ != State::Checking)
            return; // stopped while the question was open
        if (!agreed)
            return fail(QStringLiteral("没有关闭程序，未作更新"));
    }
    replaceProgram();
}

void Updater::replaceProgram()
{
    const QString program = host_.programPath();
    QString why;
    // The program's file stays at hand under another name until the new one has started.
    const QString kept = program + QStringLiteral(".old");
    if (!keepUnderSecondName(program, kept, &why))
        return fail(why);
    if (!replaceFile(replacement_, program, true, &why)) {
        QFile::remove(kept);
        return fail(why);
    }
    replacement_.clear();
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
