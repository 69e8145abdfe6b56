// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording/install.h"

#include "core/app_state.h"
#include "core/main_window.h"
#include "recording/capture.h"
#include "recording/recorder.h"
#include "recording/recording_panel.h"
#include "recording/sources.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

namespace {

// The panel's options from section "录制设置".
void readPanelOptions(RecordingPanel& panel, RecordingGlobals& rec, const Settings& settings)
{
    const QString section = QString::fromUtf8(kSectionRecording);
    auto key = [](const char* k) { return QString::fromUtf8(k); };
    const int format = settings.readInt(section, key(kKeyRecordFormat));
    panel.formatBox()->setCurrentIndex(format >= 0 && format < panel.formatBox()->count() ? format : 0);
    rec.frameFormat = panel.formatBox()->currentIndex();
    panel.cursorCheck()->setChecked(settings.readBool(section, key(kKeyRecordCursor)));
    panel.loopCheck()->setChecked(settings.readBool(section, key(kKeyLoopPlayback)));
    panel.rateBox()->setCurrentText(settings.read(section, key(kKeyFramesPerSecond)));
    panel.frameLimitBox()->setCurrentText(settings.read(section, key(kKeyFrameLimit)));
    panel.sizeLimitBox()->setCurrentText(settings.read(section, key(kKeySizeLimit)));
}

void connectPanelOptions(RecordingPanel& panel, AppState& state)
{
    Settings& settings = *state.core.settings;
    RecordingGlobals& rec = state.recording;
    const QString section = QString::fromUtf8(kSectionRecording);
    QObject::connect(panel.cursorCheck(), &QCheckBox::clicked, &panel, [&settings, section](bool on) {
        settings.writeBool(section, QString::fromUtf8(kKeyRecordCursor), on);
    });
    QObject::connect(panel.loopCheck(), &QCheckBox::clicked, &panel, [&settings, section](bool on) {
        settings.writeBool(section, QString::fromUtf8(kKeyLoopPlayback), on);
    });
    QObject::connect(panel.boardOnlyCheck(), &QCheckBox::clicked, &panel, [&rec](bool on) { rec.recordBoardOnly = on; });
    QObject::connect(panel.formatBox(), &QComboBox::activated, &panel, [&settings, &rec, section](int index) {
        rec.frameFormat = index;
        settings.write(section, QString::fromUtf8(kKeyRecordFormat), QString::number(index));
    });
    QComboBox* rate = panel.rateBox();
    QObject::connect(rate, &QComboBox::activated, &panel, [&settings, section, rate](int) {
        settings.write(section, QString::fromUtf8(kKeyFramesPerSecond), rate->currentText());
    });
    QComboBox* frames = panel.frameLimitBox();
    QObject::connect(frames, &QComboBox::activated, &panel, [&settings, section, frames](int) {
        settings.write(section, QString::fromUtf8(kKeyFrameLimit), frames->currentText());
    });
}

} // namespace

void installRecording(MainWindow& window)
{
    AppState& state = window.state();
    RecordingGlobals& rec = state.recording;
    if (!rec.captureSource)
        rec.captureSource = createScreenCaptureSource();
    rec.toggleRecording = [&window] { toggleRecording(window); };
    QObject::connect(&window, &QObject::destroyed, [&rec] {
        rec.toggleRecording = nullptr;
        delete rec.regionOverlay.data();
    });

    if (RecordingPanel* panel = window.recordingPanel()) {
        readPanelOptions(*panel, rec, *state.core.settings);
        connectPanelOptions(*panel, state);
        QObject::connect(panel->recordButton(), &QPushButton::clicked, &window, [&window] { toggleRecording(window); });
        QObject::connect(panel->pauseButton(), &QPushButton::clicked, &window, [&window] { togglePause(window); });
        QObject::connect(panel->playButton(), &QPushButton::clicked, &window, [&window] { togglePlayback(window); });
    }

    // Frames are taken and shown at their own times, not at the coarse timer's.
    window.recordTimer()->setTimerType(Qt::PreciseTimer);
    QObject::connect(window.recordTimer(), &QTimer::timeout, &window, [&window] { recordingTick(window); });
    QObject::connect(window.findWindowTimer(), &QTimer::timeout, &window, [&window] { windowPickTick(window); });

    MainMenus& menus = window.menus();
    menus.setHandler(QStringLiteral("toggleRecording"), [&window] { toggleRecording(window); });
    menus.setHandler(QStringLiteral("togglePause"), [&window] { togglePause(window); });
    menus.setHandler(QStringLiteral("togglePlayback"), [&window] { togglePlayback(window); });
    menus.setHandler(QStringLiteral("toggleMinimiseWhileRecording"), [&window] { toggleMinimiseWhileRecording(window); });
    menus.setHandler(QStringLiteral("selectFullScreenSource"), [&window] { selectFullScreenSource(window); });
    menus.setHandler(QStringLiteral("selectRegionSource"), [&window] { selectRegionSource(window); });
    menus.setHandler(QStringLiteral("selectWindowSource"), [&window] { selectWindowSource(window); });
    menus.setHandler(QStringLiteral("openRegionOverlay"), [&window] { openRegionOverlay(window); });
    menus.setHandler(QStringLiteral("toggleWindowPicking"), [&window] { toggleWindowPicking(window); });
    menus.setHandler(QStringLiteral("captureToFrame"), [&window] { captureToFrame(window); });
}
