// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/local_http_server.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

LocalHttpServer::LocalHttpServer()
{
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, &LocalHttpServer::onConnection);
}

QString LocalHttpServer::address() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort());
}

void LocalHttpServer::onConnection()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            const QByteArray got = socket->property("head").toByteArray() + socket->readAll();
            socket->setProperty("head", got);
            const qsizetype end = got.indexOf("\r\n\r\n");
            if (end < 0 || socket->property("answered").toBool())
                return;
            socket->setProperty("answered", true);
            const QList<QByteArray> requestLine = got.left(got.indexOf("\r\n")).split(' ');
            const QString path = requestLine.size() >= 2
                                     ? QString::fromUtf8(QByteArray::fromPercentEncoding(requestLine[1]))
                                     : QString();
            requests << path;
            const Answer answer = answers_.value(path, Answer{404, "not found"});
            if (answer.silent)
                return;
            QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nContent-Length: "
                               + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n" + answer.body;
            QPointer<QTcpSocket> alive(socket);
            QTimer::singleShot(answer.delayMs, socket, [alive, reply] {
                if (alive) {
                    alive->write(reply);
                    alive->disconnectFromHost();
                }
            });
        });
    }
}
