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

#include <cstdlib>
#include <cstring>
#include <memory>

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

// Keeps the WM_CLASS NAME on `window`. Qt writes its own class when it makes a window, on a
// connection of its own whose requests may reach the server after ours, so the class is
// checked again on every tick and put back whenever it differs.
class ClassKeeper {
public:
    ClassKeeper(QWidget* window, const QByteArray& name)
        : window_(window), value_(name.toLower() + '\0' + name + '\0'), conn_(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(conn_))
            return;
        QObject::connect(&timer_, &QTimer::timeout, [this] { keep(); });
        timer_.start(50);
    }
    ~ClassKeeper() { xcb_disconnect(conn_); }

private:
    void keep()
    {
        const xcb_window_t id = xcb_window_t(window_->winId());
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            conn_, xcb_get_property(conn_, 0, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr);
        const bool same = reply && xcb_get_property_value_length(reply) == value_.size()
                          && std::memcmp(xcb_get_property_value(reply), value_.constData(), value_.size()) == 0;
        std::free(reply);
        if (same)
            return;
        xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            uint32_t(value_.size()), value_.constData());
        xcb_flush(conn_);
    }

    QWidget* window_;
    QByteArray value_;
    xcb_connection_t* conn_;
    QTimer timer_;
};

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
    std::unique_ptr<ClassKeeper> keeper;
    if (document)
        keeper = std::make_unique<ClassKeeper>(document, args[classAt + 1].toLatin1());
    return app.exec();
}
