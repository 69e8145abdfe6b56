// SPDX-License-Identifier: GPL-3.0-or-later
// The downloads of an update, one after another, each checked against its detached
// signature before it is put in place. The last one is the new program: it is run once
// with the check argument and must answer with its version; only then, and once the
// user agreed when frames would be lost, is the program replaced, the new version
// recorded, the new program started and this one ended.
#pragma once

#include "update/update_options.h"
#include "update/version_list.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QProcess;
class UpdateHost;

// What an accepted version list asks for, and how its files are checked.
struct UpdatePlan {
    UpdateOffer offer;
    QUrl baseAddress;       // ends in "/rjgxwjj/"
    QList<QByteArray> keys; // raw Ed25519 public keys
};

class Updater final : public QObject {
    Q_OBJECT
public:
    enum class State {
        Waiting,     // 更新 not pressed yet
        Downloading, // a file or its signature is on its way
        Checking,    // the new program runs with the check argument
        Failed,      // stopped; nothing more happens
        Done,        // the program was replaced and the version recorded
    };

    Updater(UpdateHost& host, QNetworkAccessManager& network, UpdatePlan plan, UpdateOptions options,
            QObject* parent = nullptr);
    // A transfer or check still running is cancelled and its ".tmp" file removed.
    ~Updater() override;

    // Downloads files 1 to (count − 1) (file 1 alone for one file); each but the last
    // is installed as it arrives, the last replaces the program.
    void begin();
    // 暂不更新: a transfer or check that runs is cancelled and its files removed; the
    // program is not replaced and nothing more happens. Files installed before stay.
    void stop();

    State state() const { return state_; }
    const UpdatePlan& plan() const { return plan_; }
    int fileIndex() const { return fileIndex_; } // 1-based
    int lastIndex() const { return lastIndex_; }
    QString fileName() const { return fileName_; }
    QString failure() const { return failure_; }
    // Bytes of the current file so far, and its size as the server announced it.
    qint64 received() const { return received_; }
    double reportedSize() const { return reportedSize_; }
    // received ÷ announced size × 100, rounded; 0 while no size is known.
    int progressPercent() const;

signals:
    void failed(const QString& why);
    // The program was replaced and the version recorded; the new one starts next.
    void replaced();

private:
    void startDownload();
    void onFileArrived();
    void onSignatureArrived();
    void fail(const QString& why);
    void finishUpdate();
    void onCheckEnded(const QString& problem);
    void endCheck();
    void replaceProgram();
    QString folder() const;
    void dropDownload();

    UpdateHost& host_;
    QNetworkAccessManager& network_;
    UpdatePlan plan_;
    UpdateOptions options_;
    State state_ = State::Waiting;
    int fileIndex_ = 0;
    int lastIndex_ = 0;
    QString fileName_;
    QString failure_;
    qint64 received_ = 0;
    double reportedSize_ = 0;
    bool tooLarge_ = false;
    QFile download_;
    QPointer<QNetworkReply> reply_;
    QString replacement_; // the new program's file while it is checked
    QPointer<QProcess> check_;
    QByteArray checkOutput_;
    bool checkTimedOut_ = false;
    QTimer checkTimer_;
};

// The address of a file in the update folder; the name stays one path piece.
QUrl updateFileAddress(const QUrl& baseAddress, const QString& name);
