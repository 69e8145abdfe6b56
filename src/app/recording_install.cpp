// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/recording_install.h"

#include "app/app_state.h"
#include "app/main_window.h"
#include "platform/paced_timer.h"
#include "recording/capture.h"
#include "recording/recording_host.h"
#include "recording/recorder.h"
#include "recording/recording_panel.h"
#include "recording/sources.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <memory>

namespace {

// The panel's options from section "录制设置".
void readPanelOptions(RecordingPanel& panel, CoreState& core, const Settings& settings)
{
    const QString section = QString::fromUtf8(kSectionRecording);
    auto key = [](const char* k) { return QString::fromUtf8(k); };
    const int format = settings.readInt(section, key(kKeyRecordFormat));
    panel.formatBox()->setCurrentIndex(format >= 0 && format < panel.formatBox()->count() ? format : 0);
    core.frameFormat = pictureFormatFromNumber(panel.formatBox()->currentIndex()).value_or(PictureFormat::asCaptured);
    panel.cursorCheck()->setChecked(settings.readBool(section, key(kKeyRecordCursor)));
    panel.loopCheck()->setChecked(settings.readBool(section, key(kKeyLoopPlayback)));
    panel.rateBox()->setCurrentText(settings.read(section, key(kKeyFramesPerSecond)));
    panel.frameLimitBox()->setCurrentText(settings.read(section, key(kKeyFrameLimit)));
    panel.sizeLimitBox()->setCurrentText(settings.read(section, key(kKeySizeLimit)));
}

void connectPanelOptions(RecordingPanel& panel, AppState& state)
{
    Settings& settings = *state.core.settings;
    CoreState& core = state.core;
    RecordingState& rec = state.recording;
    const QString section = QString::fromUtf8(kSectionRecording);
    QObject::connect(panel.cursorCheck(), &QCheckBox::clicked, &panel, [&settings, section](bool on) {
        settings.writeBool(section, QString::fromUtf8(kKeyRecordCursor), on);
    });
    QObject::connect(panel.loopCheck(), &QCheckBox::clicked, &panel, [&settings, section](bool on) {
        settings.writeBool(section, QString::fromUtf8(kKeyLoopPlayback), on);
    });
    QObject::connect(panel.boardOnlyCheck(), &QCheckBox::toggled, &panel,
                     [&rec](bool on) { rec.recordBoardOnly = on; });
    onItemChosen(panel.formatBox(), &panel, [&settings, &core, section](int index) {
        core.frameFormat = pictureFormatFromNumber(index).value_or(PictureFormat::asCaptured);
        settings.write(section, QString::fromUtf8(kKeyRecordFormat), QString::number(index));
    });
    QComboBox* rate = panel.rateBox();
    onItemChosen(rate, &panel, [&settings, section, rate](int) {
        settings.write(section, QString::fromUtf8(kKeyFramesPerSecond), rate->currentText());
    });
    QComboBox* frames = panel.frameLimitBox();
    onItemChosen(frames, &panel, [&settings, section, frames](int) {
        settings.write(section, QString::fromUtf8(kKeyFrameLimit), frames->currentText());
    });
}

// Brings a picture finished on a worker to this thread and stores it at once, not only at
// the next tick (which may be seconds away). The window keeps it and destroys it before
// the recording host: from then on no worker calls the notifier, and what it posted goes
// with this object.
class FinishedPictures final : public QObject {
public:
    FinishedPictures(RecordPipeline& pipeline, RecordingHost& host) : pipeline_(pipeline)
    {
        pipeline_.setResultNotifier([this, &host] {
            QMetaObject::invokeMethod(
                this, [&host] { storeFinishedRecordedFrames(host); }, Qt::QueuedConnection);
        });
    }
    ~FinishedPictures() override { pipeline_.setResultNotifier({}); }

private:
    RecordPipeline& pipeline_;
};

} // namespace

void installRecording(MainWindow& window)
{
    AppState& state = window.state();
    RecordingState& rec = state.recording;
    RecordingHost& host = window.recordingHost();
    if (!rec.captureSource)
        rec.captureSource = createScreenCaptureSource();
    // The first picture of a recording comes as soon as it is asked for: its memory is
    // made ready now, and again when the screen's size changes.
    prepareSourceSnapshots(rec);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        QObject::connect(screen, &QScreen::geometryChanged, &window, [&rec] {
            if (!rec.recordingOpen)
                prepareSourceSnapshots(rec);
        });
    window.keep(std::make_unique<FinishedPictures>(rec.pipeline, host));
    QObject::connect(&window, &QObject::destroyed, [&rec] { delete rec.regionOverlay.data(); });

    if (RecordingPanel* panel = window.recordingPanel()) {
        readPanelOptions(*panel, state.core, *state.core.settings);
        connectPanelOptions(*panel, state);
        QObject::connect(panel->recordButton(), &QPushButton::clicked, &window, [&host] { toggleRecording(host); });
        QObject::connect(panel->pauseButton(), &QPushButton::clicked, &window, [&host] { togglePause(host); });
        QObject::connect(panel->playButton(), &QPushButton::clicked, &window, [&host] { togglePlayback(host); });
    }

    // Frames are taken and shown at their own times, not at the coarse timer's.
    QObject::connect(window.recordTimer(), &PacedTimer::timeout, &window, [&host] { recordingTick(host); });
    QObject::connect(window.findWindowTimer(), &QTimer::timeout, &window, [&host] { windowPickTick(host); });

    const std::pair<const char*, void (*)(RecordingHost&)> operations[] = {
        {"toggleRecording", toggleRecording},
        {"togglePause", togglePause},
        {"togglePlayback", togglePlayback},
        {"toggleMinimiseWhileRecording", toggleMinimiseWhileRecording},
        {"selectFullScreenSource", selectFullScreenSource},
        {"selectRegionSource", selectRegionSource},
        {"selectWindowSource", selectWindowSource},
        {"openRegionOverlay", openRegionOverlay},
        {"toggleWindowPicking", toggleWindowPicking},
        {"captureToFrame", captureToFrame},
    };
    for (const auto& [name, operation] : operations)
        window.menus().setHandler(QString::fromUtf8(name), [&host, operation = operation] { operation(host); });
}
