// SPDX-License-Identifier: GPL-3.0-or-later
// Collects the warnings logged while it lives, so a test can check that a fallback
// still says so in the log.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>
#include <utility>
#include <vector>

class WarningCapture {
public:
    WarningCapture()
    {
        previous_ = qInstallMessageHandler(&WarningCapture::handle);
        active() = this;
    }
    ~WarningCapture()
    {
        qInstallMessageHandler(previous_);
        active() = nullptr;
    }
    WarningCapture(const WarningCapture&) = delete;
    WarningCapture& operator=(const WarningCapture&) = delete;

    // The warnings logged on `category` ("tamberly.core", …) so far.
    QStringList warnings(const char* category) const
    {
        std::lock_guard guard(lock_);
        QStringList found;
        for (const auto& [name, text] : seen_)
            if (name == QLatin1String(category))
                found << text;
        return found;
    }

private:
    static WarningCapture*& active()
    {
        static WarningCapture* capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        WarningCapture* capture = active();
        if (!capture || type != QtWarningMsg)
            return;
        std::lock_guard guard(capture->lock_);
        capture->seen_.emplace_back(QString::fromUtf8(context.category ? context.category : ""), text);
    }

    QtMessageHandler previous_ = nullptr;
    mutable std::mutex lock_;
    std::vector<std::pair<QString, QString>> seen_;
};
