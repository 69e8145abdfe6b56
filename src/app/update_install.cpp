// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/update_install.h"

#include "app/app_state.h"
#include "app/main_window.h"
#include "update/update_check.h"
#include "update/update_host.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <memory>

namespace {

class WindowUpdateHost final : public UpdateHost {
public:
    WindowUpdateHost(MainWindow& window, const QString& programFolder)
        : window_(window),
          programPath_(QDir(programFolder).filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName()))
    {
    }

    Settings& settings() override { return *window_.state().core.settings; }
    QString programPath() const override { return programPath_; }
    bool startProgram(const QString& path) override
    {
        return QProcess::startDetached(path, {}, QFileInfo(path).absolutePath());
    }
    // Closing the main window ends the program the normal way.
    void endProgram() override { window_.close(); }
    int heldFrames() const override { return window_.state().core.frameStore.count(); }
    Prompts& prompts() override { return *window_.state().core.prompts; }

private:
    MainWindow& window_;
    QString programPath_;
};

// The host and the check, which the window keeps.
class UpdateInstall final : public QObject {
public:
    UpdateInstall(MainWindow& window, const QString& programFolder)
        : host_(window, programFolder), check_(host_, {}, this)
    {
        setObjectName(QStringLiteral("updateInstall"));
    }
    UpdateCheck& check() { return check_; }

private:
    WindowUpdateHost host_;
    UpdateCheck check_;
};

} // namespace

UpdateCheck& installUpdate(MainWindow& window, const QString& programFolder)
{
    UpdateInstall& install = window.keep(std::make_unique<UpdateInstall>(window, programFolder));
    install.check().checkForUpdate();
    return install.check();
}
