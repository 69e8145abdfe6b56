// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11_screen.h"

#include "platform/log.h"
#include "platform/xcb_reply.h"

#include <QGuiApplication>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Largest screen side accepted from the server; anything bigger is treated as a failure.
constexpr int kMaxScreenSide = 32768;

class X11CaptureSource final : public CaptureSource {
public:
    X11CaptureSource(xcb_connection_t* conn, xcb_screen_t* screen)
        : conn_(conn), root_(screen->root), depth_(screen->root_depth)
    {
        const xcb_setup_t* setup = xcb_get_setup(conn_);
        for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
            if (it.data->depth == depth_)
                bitsPerPixel_ = it.data->bits_per_pixel;
        littleEndian_ = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
        const xcb_query_extension_reply_t* shm = xcb_get_extension_data(conn_, &xcb_shm_id);
        shmUsable_ = shm && shm->present;
        if (!shmUsable_)
            qCWarning(lcX11) << "no MIT-SHM on this display: pictures are grabbed the slower way";
        if (!pixelsUsable())
            qCWarning(lcX11) << "unsupported screen pixels (depth" << int(depth_) << "bits" << bitsPerPixel_
                             << (littleEndian_ ? "LSB first)" : "MSB first)") << ": every grab is empty";
        activeAtom_ = atom("_NET_ACTIVE_WINDOW");
        netNameAtom_ = atom("_NET_WM_NAME");
        utf8Atom_ = atom("UTF8_STRING");
    }

    ~X11CaptureSource() override
    {
        releaseShm();
        xcb_disconnect(conn_);
    }

    bool available() const override { return true; }

    QSize screenSize() override
    {
        Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, root_), nullptr));
        if (!g || g->width == 0 || g->height == 0 || g->width > kMaxScreenSide || g->height > kMaxScreenSide) {
            qCWarning(lcX11) << "no usable screen size" << (g ? QSize(g->width, g->height) : QSize())
                             << ": nothing grabbed";
            return {};
        }
        return QSize(g->width, g->height);
    }

    QImage grabScreen() override
    {
        const QSize size = screenSize();
        return size.isEmpty() ? QImage() : grabArea(QRect(QPoint(0, 0), size));
    }

    QImage grabRect(const QRect& rect) override
    {
        const QSize size = screenSize();
        if (size.isEmpty())
            return {};
        const QRect area = rect.normalized().intersected(QRect(QPoint(0, 0), size));
        if (area.isEmpty()) {
            qCWarning(lcX11) << "area" << rect << "is off the screen" << size << ": nothing grabbed";
            return {};
        }
        return grabArea(area);
    }

    QImage grabWindow(ScreenWindow window) override
    {
        const std::optional<QRect> rect = windowRect(window);
        if (!rect) {
            qCWarning(lcX11) << "window" << Qt::hex << window << "has no place on the screen: nothing grabbed";
            return {};
        }
        return grabRect(*rect);
    }

    std::optional<QPoint> pointerPosition() override
    {
        Reply<xcb_query_pointer_reply_t> p(xcb_query_pointer_reply(conn_, xcb_query_pointer(conn_, root_), nullptr));
        if (!p)
            return std::nullopt;
        return QPoint(p->root_x, p->root_y);
    }

    ScreenWindow foregroundWindow() override
    {
        if (activeAtom_ != XCB_ATOM_NONE) {
            Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
                conn_, xcb_get_property(conn_, 0, root_, activeAtom_, XCB_ATOM_WINDOW, 0, 1), nullptr));
            if (r && r->format == 32 && xcb_get_property_value_length(r.get()) >= 4) {
                const auto w = *static_cast<const xcb_window_t*>(xcb_get_property_value(r.get()));
                if (w != XCB_WINDOW_NONE)
                    return w;
            }
        }
        Reply<xcb_get_input_focus_reply_t> f(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
        // None (0) and PointerRoot (1) are no window.
        if (!f || f->focus <= 1 || f->focus == root_)
            return 0;
        return f->focus;
    }

    std::optional<QRect> windowRect(ScreenWindow window) override
    {
        if (window == 0 || window == root_)
            return std::nullopt;
        // The outermost ancestor below the root is the frame when a window manager
        // reparented the window, else the window itself.
        xcb_window_t outer = window;
        for (int depth = 0; depth < 64; ++depth) {
            Reply<xcb_query_tree_reply_t> t(xcb_query_tree_reply(conn_, xcb_query_tree(conn_, outer), nullptr));
            if (!t)
                return std::nullopt;
            if (t->parent == root_ || t->parent == XCB_WINDOW_NONE)
                break;
            outer = t->parent;
        }
        Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, outer), nullptr));
        Reply<xcb_translate_coordinates_reply_t> at(
            xcb_translate_coordinates_reply(conn_, xcb_translate_coordinates(conn_, outer, root_, 0, 0), nullptr));
        if (!g || !at)
            return std::nullopt;
        // Translated coordinates are inside the border; the border belongs to the window.
        const int border = g->border_width;
        return QRect(at->dst_x - border, at->dst_y - border, g->width + 2 * border, g->height + 2 * border);
    }

    WindowShowing windowShowing(ScreenWindow window) override
    {
        if (window == 0 || window == root_)
            return WindowShowing::Gone;
        Reply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, window), nullptr));
        if (!a)
            return WindowShowing::Gone;
        // Viewable: the window and all its ancestors are mapped. A window manager unmaps
        // a minimised window (or its frame).
        return a->map_state == XCB_MAP_STATE_VIEWABLE ? WindowShowing::Shown : WindowShowing::Hidden;
    }

    QString windowTitle(ScreenWindow window) override
    {
        if (window == 0)
            return {};
        if (netNameAtom_ != XCB_ATOM_NONE && utf8Atom_ != XCB_ATOM_NONE) {
            const QByteArray name = property(window, netNameAtom_, utf8Atom_);
            if (!name.isEmpty())
                return QString::fromUtf8(name);
        }
        return QString::fromLatin1(property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING));
    }

private:
    xcb_atom_t atom(const char* name)
    {
        Reply<xcb_intern_atom_reply_t> r(
            xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 1, uint16_t(std::strlen(name)), name), nullptr));
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    QByteArray property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
    {
        Reply<xcb_get_property_reply_t> r(
            xcb_get_property_reply(conn_, xcb_get_property(conn_, 0, window, name, type, 0, 1024), nullptr));
        if (!r || r->format != 8)
            return {};
        return QByteArray(static_cast<const char*>(xcb_get_property_value(r.get())),
                          xcb_get_property_value_length(r.get()));
    }

    bool pixelsUsable() const { return bitsPerPixel_ == 32 && littleEndian_ && (depth_ == 24 || depth_ == 32); }

    bool ensureShm(qsizetype bytes)
    {
        if (!shmUsable_)
            return false;
        if (shmAddr_ && shmBytes_ >= bytes)
            return true;
        releaseShm();
        const int id = shmget(IPC_PRIVATE, size_t(bytes), IPC_CREAT | 0600);
        if (id < 0) {
            qCWarning(lcX11) << "no shared memory segment of" << bytes << "bytes:" << std::strerror(errno)
                             << "- pictures are grabbed the slower way";
            shmUsable_ = false;
            return false;
        }
        void* addr = shmat(id, nullptr, 0);
        if (addr == reinterpret_cast<void*>(-1)) {
            qCWarning(lcX11) << "shared memory not attached:" << std::strerror(errno)
                             << "- pictures are grabbed the slower way";
            shmctl(id, IPC_RMID, nullptr);
            shmUsable_ = false;
            return false;
        }
        const xcb_shm_seg_t seg = xcb_generate_id(conn_);
        xcb_generic_error_t* error = xcb_request_check(conn_, xcb_shm_attach_checked(conn_, seg, uint32_t(id), 0));
        // Marked for removal now: it goes away once both sides have detached.
        shmctl(id, IPC_RMID, nullptr);
        if (error) {
            qCWarning(lcX11) << "the X server did not attach the shared memory (error" << error->error_code
                             << ") - pictures are grabbed the slower way";
            std::free(error);
            shmdt(addr);
            shmUsable_ = false; // a server on another machine cannot share memory
            return false;
        }
        shmAddr_ = static_cast<uchar*>(addr);
        shmBytes_ = bytes;
        shmSeg_ = seg;
        return true;
    }

    void releaseShm()
    {
        if (!shmAddr_)
            return;
        xcb_shm_detach(conn_, shmSeg_);
        xcb_flush(conn_);
        shmdt(shmAddr_);
        shmAddr_ = nullptr;
        shmBytes_ = 0;
    }

    QImage grabArea(const QRect& area)
    {
        if (!pixelsUsable())
            return {};
        const qsizetype bytes = qsizetype(area.width()) * area.height() * 4;
        QImage* buffer = pictureBuffer(area.size());
        if (buffer->isNull()) {
            qCWarning(lcX11) << "no memory for a picture of" << area.size() << ": nothing grabbed";
            return {};
        }
        QImage& image = *buffer;
        if (ensureShm(bytes)) {
            Reply<xcb_shm_get_image_reply_t> r(xcb_shm_get_image_reply(
                conn_,
                xcb_shm_get_image(conn_, root_, int16_t(area.x()), int16_t(area.y()), uint16_t(area.width()),
                                  uint16_t(area.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, shmSeg_, 0),
                nullptr));
            if (r) {
                copyRows(image, shmAddr_);
                return image;
            }
            qCWarning(lcX11) << "shared-memory grab of" << area << "failed: grabbing it the slower way";
        }
        Reply<xcb_get_image_reply_t> r(
            xcb_get_image_reply(conn_,
                                xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, int16_t(area.x()),
                                              int16_t(area.y()), uint16_t(area.width()), uint16_t(area.height()), ~0u),
                                nullptr));
        if (!r || xcb_get_image_data_length(r.get()) < bytes) {
            qCWarning(lcX11) << "grab of" << area << "failed: nothing grabbed";
            return {};
        }
        copyRows(image, xcb_get_image_data(r.get()));
        return image;
    }

    // The picture to fill: one of the pool that nobody else holds any more, so that
    // recording does not allocate (and fault in) a full screen of memory per snapshot.
    // While a recording's workers hold many pictures the pool grows to match (up to
    // kMostPooledBytes); pictures it has not handed out for a while are let go again.
    // Filled through this only holder, it is not copied on write.
    QImage* pictureBuffer(QSize size)
    {
        ++grabCount_;
        // At most one idle picture goes per snapshot.
        if (pool_.size() > kKeptPooled) {
            const auto idle = std::find_if(pool_.begin(), pool_.end(), [this](const Pooled& p) {
                return p.image.isDetached() && grabCount_ - p.lastUsed > kIdleGrabs;
            });
            if (idle != pool_.end())
                pool_.erase(idle);
        }
        Pooled* chosen = nullptr;
        for (Pooled& spare : pool_)
            if (spare.image.size() == size && spare.image.isDetached()) {
                chosen = &spare;
                break;
            }
        if (!chosen) {
            for (Pooled& spare : pool_)
                if (spare.image.isDetached()) {
                    spare.image = QImage(size, QImage::Format_RGB32);
                    chosen = &spare;
                    break;
                }
        }
        const qint64 pictureBytes = qint64(size.width()) * size.height() * 4;
        if (!chosen && (pool_.size() < kKeptPooled || qint64(pool_.size() + 1) * pictureBytes <= kMostPooledBytes)) {
            pool_.push_back({QImage(size, QImage::Format_RGB32), 0});
            chosen = &pool_.back();
        }
        if (!chosen) {
            extra_ = QImage(size, QImage::Format_RGB32);
            return &extra_;
        }
        chosen->lastUsed = grabCount_;
        return &chosen->image;
    }

    void prepareSnapshots(QSize size) override
    {
        if (!pixelsUsable() || size.isEmpty())
            return;
        const qsizetype bytes = qsizetype(size.width()) * size.height() * 4;
        // Touched now: their pages are faulted in before the clock runs.
        if (ensureShm(bytes))
            std::memset(shmAddr_, 0, size_t(bytes));
        QImage* buffer = pictureBuffer(size);
        if (!buffer->isNull())
            buffer->fill(0);
    }

    void releaseSpareBuffers() override
    {
        std::erase_if(pool_, [](const Pooled& p) { return p.image.isDetached(); });
        extra_ = QImage();
    }

    // The server's rows are packed (32 bits per pixel, no padding beyond that).
    static void copyRows(QImage& image, const uchar* pixels)
    {
        // The sizes in locals: the loop below is the whole cost of a snapshot on our
        // side, and must stay a plain loop the compiler can vectorise.
        const int width = image.width();
        const int height = image.height();
        const qsizetype rowBytes = qsizetype(width) * 4;
        const qsizetype lineBytes = image.bytesPerLine();
        uchar* const first = image.bits();
        for (int y = 0; y < height; ++y) {
            const auto* src = reinterpret_cast<const quint32*>(pixels + rowBytes * y);
            auto* dst = reinterpret_cast<quint32*>(first + lineBytes * y);
            // Depth 24 leaves the top byte undefined; RGB32 wants it 0xff.
            for (int x = 0; x < width; ++x)
                dst[x] = src[x] | 0xff000000u;
        }
    }

    xcb_connection_t* conn_;
    xcb_window_t root_;
    uint8_t depth_;
    int bitsPerPixel_ = 0;
    bool littleEndian_ = true;
    bool shmUsable_ = false;
    uchar* shmAddr_ = nullptr;
    qsizetype shmBytes_ = 0;
    xcb_shm_seg_t shmSeg_ = 0;
    xcb_atom_t activeAtom_ = XCB_ATOM_NONE;
    xcb_atom_t netNameAtom_ = XCB_ATOM_NONE;
    xcb_atom_t utf8Atom_ = XCB_ATOM_NONE;
    struct Pooled {
        QImage image;
        quint64 lastUsed = 0;
    };
    static constexpr size_t kKeptPooled = 3;
    static constexpr qint64 kMostPooledBytes = qint64(640) << 20;
    static constexpr quint64 kIdleGrabs = 200;
    std::vector<Pooled> pool_;
    quint64 grabCount_ = 0;
    QImage extra_;
};

} // namespace

void syncWindowsWithScreen()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* conn = x11 ? x11->connection() : nullptr;
    if (!conn || xcb_connection_has_error(conn))
        return;
    // Any request with a reply: the server answers it only after every earlier one.
    free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
}

std::unique_ptr<CaptureSource> createScreenCaptureSource()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        qCWarning(lcX11) << "DISPLAY is not set: the screen cannot be grabbed";
        return std::make_unique<NullCaptureSource>();
    }
    int screenNumber = 0;
    xcb_connection_t* conn = xcb_connect(nullptr, &screenNumber);
    if (!conn || xcb_connection_has_error(conn)) {
        qCWarning(lcX11) << "no connection to display" << qgetenv("DISPLAY") << ": the screen cannot be grabbed";
        if (conn)
            xcb_disconnect(conn);
        return std::make_unique<NullCaptureSource>();
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(conn));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        qCWarning(lcX11) << "display" << qgetenv("DISPLAY") << "has no screen" << screenNumber
                         << ": the screen cannot be grabbed";
        xcb_disconnect(conn);
        return std::make_unique<NullCaptureSource>();
    }
    return std::make_unique<X11CaptureSource>(conn, it.data);
}
