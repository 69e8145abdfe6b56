// SPDX-License-Identifier: GPL-3.0-or-later
// A small HTTP/1.1 server on 127.0.0.1 (a free port) for the update's tests: it answers
// GETs of the paths it was given, 404 for any other, and notes every path asked for.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

class LocalHttpServer final : public QObject {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        bool silent = false; // never answers (a server that hangs)
        int delayMs = 0;     // answers this long after the request
    };

    LocalHttpServer();
    bool listening() const { return server_.isListening(); }
    // "http://127.0.0.1:<port>"
    QString address() const;
    void serve(const QString& path, Answer answer) { answers_[path] = std::move(answer); }
    void serve(const QString& path, const QByteArray& body) { answers_[path] = Answer{200, body}; }
    // Every path asked for, in order.
    QStringList requests;

private:
    void onConnection();

    QTcpServer server_;
    QHash<QString, Answer> answers_;
};
