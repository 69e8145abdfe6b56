// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for an image editor in the x11 tests: a window that, on Ctrl+V, takes the
// clipboard's picture and writes it as <folder>/paste-<n>.png (n from 1, each file whole
// once it has its name). Started through a link named like the editor it stands for.
//
//   paste_target <folder> [--class NAME] [--no-window]
//
// --class gives a native child window the WM_CLASS NAME (as an editor's document window
// shows it); --no-window runs without any window.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstring>

namespace {

class PasteWindow final : public QWidget {
public:
    explicit PasteWindow(const QString& folder) : folder_(folder)
    {
        setWindowTitle(QStringLiteral("paste target"));
        resize(240, 160);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!event->matches(QKeySequence::Paste))
            return QWidget::keyPressEvent(event);
        const QImage picture = QApplication::clipboard()->image();
        const QString name = QDir(folder_).filePath(QStringLiteral("paste-%1.png").arg(++pastes_));
        if (picture.isNull()) {
            QFile empty(name);
            empty.open(QIODevice::WriteOnly); // an empty file: a paste without a picture
            return;
        }
        picture.save(name + QStringLiteral(".part"), "PNG");
        QFile::rename(name + QStringLiteral(".part"), name);
    }

private:
    QString folder_;
    int pastes_ = 0;
};

void setWindowClass(WId window, const QByteArray& name)
{
    xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(conn)) {
        xcb_disconnect(conn);
        return;
    }
    const QByteArray value = name.toLower() + '\0' + name + '\0';
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, xcb_window_t(window), XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        uint32_t(value.size()), value.constData());
    xcb_flush(conn);
    xcb_disconnect(conn);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    PasteWindow window(args[1]);
    if (args.contains(QStringLiteral("--no-window")))
        return app.exec();
    const qsizetype classAt = args.indexOf(QStringLiteral("--class"));
    QWidget* document = nullptr;
    if (classAt > 0 && classAt + 1 < args.size()) {
        document = new QWidget(&window);
        document->setGeometry(10, 10, 200, 120);
        document->setAttribute(Qt::WA_NativeWindow);
    }
    window.show();
    // Qt gives its windows their WM_CLASS as it creates and shows them: ours comes after.
    if (document)
        QTimer::singleShot(
            200, [document, name = args[classAt + 1].toLatin1()] { setWindowClass(document->winId(), name); });
    return app.exec();
}
