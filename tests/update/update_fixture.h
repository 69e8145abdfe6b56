// SPDX-License-Identifier: GPL-3.0-or-later
// The update against a local HTTP server: a program folder with its settings file and
// program file, a host that notes what the update asks of the program, and lists and
// signed files to serve.
#pragma once

#include "core/settings.h"
#include "platform/gbk.h"
#include "support/fakes.h"
#include "support/local_http_server.h"
#include "support/temp_folder.h"
#include "support/test_signer.h"
#include "update/update_host.h"

#include <QDir>
#include <QStringList>

// A version list in the server's layout, ending in a further tag line.
inline QByteArray versionList(const QString& version, const QString& files, const QString& notes = {},
                              const QString& forced = QStringLiteral("假"))
{
    return toGbk(
        QStringLiteral("[版本]\r\n%1\r\n[更新软件]\r\n%2\r\n[更新说明]\r\n%3\r\n[强行更新]\r\n%4\r\n[结束]\r\n")
            .arg(version, files, notes, forced));
}

inline const QString kListPath = QStringLiteral("/rjgxwjj/xgifgx.txt");

class FakeUpdateHost final : public UpdateHost {
public:
    explicit FakeUpdateHost(const QString& folder)
        : settings_(settingsPathIn(folder)), program_(QDir(folder).filePath(QStringLiteral("tamberly")))
    {
    }
    Settings& settings() override { return settings_; }
    QString programPath() const override { return program_; }
    bool startProgram(const QString& path) override
    {
        started << path;
        versionAtStart = settings_.read(kSectionVersion, kKeyVersion);
        return startSucceeds;
    }
    void endProgram() override { ++ended; }
    int heldFrames() const override { return frames; }
    Prompts& prompts() override { return shown; }

    QStringList started;
    QString versionAtStart; // the version recorded when the new program was started
    bool startSucceeds = true;
    int ended = 0;
    int frames = 0; // the frames the program holds
    FakePrompts shown;

private:
    Settings settings_;
    QString program_;
};

struct UpdateFixture {
    TempFolder folder;
    LocalHttpServer server;
    TestSigner signer{7};
    FakeUpdateHost host{folder.path()};

    // 版本号, the server's address and the signer's key in the settings file.
    void configure(const QString& recorded = QStringLiteral("3.0.0.0"))
    {
        Settings& s = host.settings();
        s.write(kSectionVersion, kKeyVersion, recorded);
        s.write(kSectionVersion, kKeyUpdateAddress, server.address());
        s.write(kSectionVersion, kKeyUpdateKeys, signer.publicKeyHex());
    }
    QString recorded() { return host.settings().read(kSectionVersion, kKeyVersion); }
    // A file and its signature in the update folder.
    void serveSigned(const QString& name, const QByteArray& bytes)
    {
        server.serve(QStringLiteral("/rjgxwjj/") + name, bytes);
        server.serve(QStringLiteral("/rjgxwjj/") + name + QStringLiteral(".sig"), signer.sign(bytes));
    }
    // Files of the program folder (the settings file left out).
    QStringList files() const
    {
        QStringList names =
            QDir(folder.path())
                .entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot);
        names.removeAll(QStringLiteral("gifpz.ini"));
        return names;
    }
};
