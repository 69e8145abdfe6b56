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
        Reply<xcb_get_geometry_reply_t> g(
            waited(xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, root_), nullptr)));
        if (!g || g->width == 0 || g->height == 0 || g->width > kMaxScreenSide || g->height > kMaxScreenSide) {
            qCWarning(lcX11) << "no usable screen size" << (g ? QSize(g->width, g->height) : QSize())
                             << ": nothing grabbed";
            return {};
        }
        knownScreen_ = QSize(g->width, g->height);
        return knownScreen_;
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
        Reply<xcb_query_pointer_reply_t> p(
            waited(xcb_query_pointer_reply(conn_, xcb_query_pointer(conn_, root_), nullptr)));
        if (!p)
            return std::nullopt;
        return QPoint(p->root_x, p->root_y);
    }

    ScreenWindow foregroundWindow() override
    {
        if (activeAtom_ != XCB_ATOM_NONE) {
            Reply<xcb_get_property_reply_t> r(waited(xcb_get_property_reply(
                conn_, xcb_get_property(conn_, 0, root_, activeAtom_, XCB_ATOM_WINDOW, 0, 1), nullptr)));
            if (r && r->format == 32 && xcb_get_property_value_length(r.get()) >= 4) {
                const auto w = *static_cast<const xcb_window_t*>(xcb_get_property_value(r.get()));
                if (w != XCB_WINDOW_NONE)
                    return w;
            }
        }
        Reply<xcb_get_input_focus_reply_t> f(
            waited(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr)));
        // None (0) and PointerRoot (1) are no window.
        if (!f || f->focus <= 1 || f->focus == root_)
            return 0;
        return f->focus;
    }

    std::optional<QRect> windowRect(ScreenWindow window) override
    {
        if (window == 0 || window == root_)
            return std::nullopt;
        const xcb_window_t outer = outerWindow(window, false);
        if (outer == XCB_WINDOW_NONE)
            return std::nullopt;
        // Both asked at once: one wait.
        const auto geometry = xcb_get_geometry(conn_, outer);
        const auto translated = xcb_translate_coordinates(conn_, outer, root_, 0, 0);
        Reply<xcb_get_geometry_reply_t> g(waited(takeReply(xcb_get_geometry_reply, geometry)));
        Reply<xcb_translate_coordinates_reply_t> at(takeReply(xcb_translate_coordinates_reply, translated));
        if (!g || !at) {
            tracked_ = {};
            return std::nullopt;
        }
        const QRect rect = outerRect(*g, *at);
        tracked_.rect = rect;
        return rect;
    }

    FrameGrab grabFrame(const FrameGrabRequest& request) override
    {
        FrameGrab out;
        if (!pixelsUsable())
            return out;
        const ScreenWindow window = request.window;
        xcb_window_t outer = XCB_WINDOW_NONE;
        if (window != 0) {
            outer = window == root_ ? xcb_window_t(XCB_WINDOW_NONE) : outerWindow(window, true);
            if (outer == XCB_WINDOW_NONE) {
                out.showing = WindowShowing::Gone;
                return out;
            }
        }
        // The picture is asked for where the area lay at the last grab, together with
        // what says where it lies now: one wait while nothing moves.
        const QRect guessed = visiblePart(request);
        if (!guessed.isEmpty())
            ensureShm(qsizetype(guessed.width()) * guessed.height() * 4);
        const auto screenCookie = xcb_get_geometry(conn_, root_);
        xcb_get_window_attributes_cookie_t attributesCookie{};
        xcb_get_geometry_cookie_t outerCookie{};
        xcb_translate_coordinates_cookie_t placeCookie{};
        if (window != 0) {
            attributesCookie = xcb_get_window_attributes(conn_, window);
            outerCookie = xcb_get_geometry(conn_, outer);
            placeCookie = xcb_translate_coordinates(conn_, outer, root_, 0, 0);
        }
        xcb_query_pointer_cookie_t pointerCookie{};
        if (request.pointer)
            pointerCookie = xcb_query_pointer(conn_, root_);
        ImageAsk first = askImage(guessed, Shm::IfReady);

        Reply<xcb_get_geometry_reply_t> screen(waited(takeReply(xcb_get_geometry_reply, screenCookie)));
        Reply<xcb_get_window_attributes_reply_t> attributes;
        Reply<xcb_get_geometry_reply_t> outerGeometry;
        Reply<xcb_translate_coordinates_reply_t> place;
        if (window != 0) {
            attributes.reset(takeReply(xcb_get_window_attributes_reply, attributesCookie));
            outerGeometry.reset(takeReply(xcb_get_geometry_reply, outerCookie));
            place.reset(takeReply(xcb_translate_coordinates_reply, placeCookie));
        }
        if (request.pointer) {
            Reply<xcb_query_pointer_reply_t> p(takeReply(xcb_query_pointer_reply, pointerCookie));
            if (p)
                out.pointer = QPoint(p->root_x, p->root_y);
        }
        std::optional<QImage> picture = takeImage(first);

        if (!screen || screen->width == 0 || screen->height == 0 || screen->width > kMaxScreenSide
            || screen->height > kMaxScreenSide) {
            qCWarning(lcX11) << "no usable screen size: nothing grabbed";
            return out;
        }
        knownScreen_ = QSize(screen->width, screen->height);
        QRect area = request.area;
        QRect within(QPoint(0, 0), knownScreen_);
        if (window != 0) {
            if (!attributes) {
                tracked_ = {};
                out.showing = WindowShowing::Gone;
                return out;
            }
            if (attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
                out.showing = WindowShowing::Hidden;
                return out;
            }
            if (!outerGeometry || !place) {
                // The window manager framed the window anew: found again, the slow way.
                tracked_ = {};
                return CaptureSource::grabFrame(request);
            }
            tracked_.rect = outerRect(*outerGeometry, *place);
            area.translate(tracked_.rect.topLeft());
            within &= tracked_.rect;
        }
        out.areaOrigin = area.topLeft();
        const QRect part = area & within;
        if (part != guessed) {
            ++serverWaits_;
            picture = takeImage(askImage(part, Shm::Make));
        } else if (!picture && first.shm) {
            qCWarning(lcX11) << "shared-memory grab of" << part << "failed: grabbing it the slower way";
            ++serverWaits_;
            picture = takeImage(askImage(part, Shm::Never));
        }
        if (!picture)
            return out;
        out.picture = std::move(*picture);
        out.at = part.isEmpty() ? QPoint() : part.topLeft() - area.topLeft();
        out.ok = true;
        return out;
    }

    bool windowsOffScreen(const std::vector<ScreenWindow>& windows) override
    {
        // Each window's outermost ancestor below the root: the frame a window manager
        // put around it, or the window itself once it was given back to the root. The
        // trees of all of them are asked at once, a level at a time.
        std::vector<xcb_window_t> outer(windows.begin(), windows.end());
        std::vector<bool> settled(windows.size(), false);
        ++serverWaits_;
        for (int depth = 0; depth < 64; ++depth) {
            std::vector<xcb_query_tree_cookie_t> trees(outer.size());
            bool asked = false;
            for (size_t i = 0; i < outer.size(); ++i)
                if (!settled[i]) {
                    trees[i] = xcb_query_tree(conn_, outer[i]);
                    asked = true;
                }
            if (!asked)
                break;
            for (size_t i = 0; i < outer.size(); ++i) {
                if (settled[i])
                    continue;
                Reply<xcb_query_tree_reply_t> t(takeReply(xcb_query_tree_reply, trees[i]));
                if (!t) {
                    outer[i] = XCB_WINDOW_NONE; // gone
                    settled[i] = true;
                } else if (t->parent == root_ || t->parent == XCB_WINDOW_NONE) {
                    settled[i] = true;
                } else {
                    outer[i] = t->parent;
                }
            }
        }
        // On the screen while that ancestor is viewable: a frame still covers the place
        // of a window that was unmapped inside it, until the window manager takes it away.
        std::vector<xcb_get_window_attributes_cookie_t> attributes(outer.size());
        for (size_t i = 0; i < outer.size(); ++i)
            if (outer[i] != XCB_WINDOW_NONE)
                attributes[i] = xcb_get_window_attributes(conn_, outer[i]);
        bool off = true;
        for (size_t i = 0; i < outer.size(); ++i) {
            if (outer[i] == XCB_WINDOW_NONE)
                continue;
            Reply<xcb_get_window_attributes_reply_t> a(takeReply(xcb_get_window_attributes_reply, attributes[i]));
            if (a && a->map_state == XCB_MAP_STATE_VIEWABLE)
                off = false;
        }
        return off;
    }

    WindowShowing windowShowing(ScreenWindow window) override
    {
        if (window == 0 || window == root_)
            return WindowShowing::Gone;
        Reply<xcb_get_window_attributes_reply_t> a(
            waited(xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, window), nullptr)));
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
    // Counts a wait for the server's answer (the reply or check it is handed).
    template <typename T>
    T* waited(T* answer)
    {
        ++serverWaits_;
        return answer;
    }

    // The reply to a request; an error the server sent instead is dropped here rather
    // than left in the connection's event queue, which nothing reads.
    template <typename R, typename Cookie>
    R* takeReply(R* (*reply)(xcb_connection_t*, Cookie, xcb_generic_error_t**), Cookie cookie)
    {
        xcb_generic_error_t* error = nullptr;
        R* answer = reply(conn_, cookie, &error);
        std::free(error);
        return answer;
    }

    // The outermost ancestor below the root: the frame when a window manager reparented
    // the window, else the window itself. With `cached`, the one found last time for the
    // same window. XCB_WINDOW_NONE when the window does not exist.
    xcb_window_t outerWindow(xcb_window_t window, bool cached)
    {
        if (cached && tracked_.window == window && tracked_.outer != XCB_WINDOW_NONE)
            return tracked_.outer;
        tracked_ = {};
        xcb_window_t outer = window;
        for (int depth = 0; depth < 64; ++depth) {
            Reply<xcb_query_tree_reply_t> t(waited(takeReply(xcb_query_tree_reply, xcb_query_tree(conn_, outer))));
            if (!t)
                return XCB_WINDOW_NONE;
            if (t->parent == root_ || t->parent == XCB_WINDOW_NONE)
                break;
            outer = t->parent;
        }
        tracked_.window = window;
        tracked_.outer = outer;
        return outer;
    }

    static QRect outerRect(const xcb_get_geometry_reply_t& g, const xcb_translate_coordinates_reply_t& at)
    {
        // Translated coordinates are inside the border; the border belongs to the window.
        const int border = g.border_width;
        return QRect(at.dst_x - border, at.dst_y - border, g.width + 2 * border, g.height + 2 * border);
    }

    // The part of the request's area on the screen (and on its window), were the screen
    // and the window as they were last seen; empty when that is not known.
    QRect visiblePart(const FrameGrabRequest& request) const
    {
        if (knownScreen_.isEmpty())
            return {};
        QRect area = request.area;
        QRect within(QPoint(0, 0), knownScreen_);
        if (request.window != 0) {
            if (tracked_.window != request.window || !tracked_.rect.isValid())
                return {};
            area.translate(tracked_.rect.topLeft());
            within &= tracked_.rect;
        }
        return area & within;
    }

    xcb_atom_t atom(const char* name)
    {
        Reply<xcb_intern_atom_reply_t> r(waited(
            xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 1, uint16_t(std::strlen(name)), name), nullptr)));
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    QByteArray property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
    {
        Reply<xcb_get_property_reply_t> r(
            waited(xcb_get_property_reply(conn_, xcb_get_property(conn_, 0, window, name, type, 0, 1024), nullptr)));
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
        xcb_generic_error_t* error =
            waited(xcb_request_check(conn_, xcb_shm_attach_checked(conn_, seg, uint32_t(id), 0)));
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

    // A picture of a screen area asked for; its reply is taken with takeImage.
    struct ImageAsk {
        QRect area;
        bool shm = false;
        xcb_shm_get_image_cookie_t shmCookie{};
        xcb_get_image_cookie_t plainCookie{};
    };

    // How a picture is asked for: through the shared memory when it is attached and
    // large enough, through it after attaching or enlarging it (a wait), or in the reply.
    enum class Shm { IfReady, Make, Never };

    ImageAsk askImage(const QRect& area, Shm use)
    {
        ImageAsk ask;
        ask.area = area;
        if (area.isEmpty())
            return ask;
        const qsizetype bytes = qsizetype(area.width()) * area.height() * 4;
        switch (use) {
        case Shm::IfReady:
            ask.shm = shmUsable_ && shmAddr_ && shmBytes_ >= bytes;
            break;
        case Shm::Make:
            ask.shm = ensureShm(bytes);
            break;
        case Shm::Never:
            break;
        }
        if (ask.shm)
            ask.shmCookie =
                xcb_shm_get_image(conn_, root_, int16_t(area.x()), int16_t(area.y()), uint16_t(area.width()),
                                  uint16_t(area.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, shmSeg_, 0);
        else
            ask.plainCookie = xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, int16_t(area.x()),
                                            int16_t(area.y()), uint16_t(area.width()), uint16_t(area.height()), ~0u);
        return ask;
    }

    // The picture asked for: a null one for an empty area, nothing when it failed. Its
    // reply is taken in any case.
    std::optional<QImage> takeImage(const ImageAsk& ask)
    {
        if (ask.area.isEmpty())
            return QImage();
        const qsizetype bytes = qsizetype(ask.area.width()) * ask.area.height() * 4;
        const uchar* pixels = nullptr;
        Reply<xcb_shm_get_image_reply_t> shared;
        Reply<xcb_get_image_reply_t> plain;
        if (ask.shm) {
            shared.reset(takeReply(xcb_shm_get_image_reply, ask.shmCookie));
            if (shared)
                pixels = shmAddr_;
        } else {
            plain.reset(takeReply(xcb_get_image_reply, ask.plainCookie));
            if (plain && xcb_get_image_data_length(plain.get()) >= bytes)
                pixels = xcb_get_image_data(plain.get());
        }
        if (!pixels) {
            qCWarning(lcX11) << "grab of" << ask.area << "failed: nothing grabbed";
            return std::nullopt;
        }
        QImage* buffer = pictureBuffer(ask.area.size());
        if (buffer->isNull()) {
            qCWarning(lcX11) << "no memory for a picture of" << ask.area.size() << ": nothing grabbed";
            return std::nullopt;
        }
        copyRows(*buffer, pixels);
        return *buffer;
    }

    QImage grabArea(const QRect& area)
    {
        if (!pixelsUsable())
            return {};
        ++serverWaits_;
        const ImageAsk ask = askImage(area, Shm::Make);
        std::optional<QImage> image = takeImage(ask);
        if (!image && ask.shm) {
            qCWarning(lcX11) << "shared-memory grab of" << area << "failed: grabbing it the slower way";
            ++serverWaits_;
            image = takeImage(askImage(area, Shm::Never));
        }
        return image.value_or(QImage());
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
        // Touched now: their pages are faulted in before they are needed.
        if (!(shmAddr_ && shmBytes_ >= bytes) && ensureShm(bytes))
            std::memset(shmAddr_, 0, size_t(bytes));
        const bool ready = std::any_of(pool_.begin(), pool_.end(), [size](const Pooled& p) {
            return p.image.size() == size && p.image.isDetached();
        });
        if (ready)
            return;
        QImage* buffer = pictureBuffer(size);
        if (!buffer->isNull())
            buffer->fill(0);
    }

    quint64 serverWaits() const override { return serverWaits_; }

    void releaseSpareBuffers(QSize keep) override
    {
        bool kept = false;
        std::erase_if(pool_, [&](const Pooled& p) {
            if (!p.image.isDetached())
                return false;
            if (!kept && !keep.isEmpty() && p.image.size() == keep)
                return !(kept = true);
            return true;
        });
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
    // The window a recording follows: its frame and where that was at the last look.
    struct Tracked {
        xcb_window_t window = XCB_WINDOW_NONE;
        xcb_window_t outer = XCB_WINDOW_NONE;
        QRect rect;
    };
    Tracked tracked_;
    QSize knownScreen_; // the screen's size at the last look
    quint64 serverWaits_ = 0;
};

} // namespace

FrameGrab CaptureSource::grabFrame(const FrameGrabRequest& request)
{
    FrameGrab out;
    const QSize screen = screenSize();
    if (screen.isEmpty())
        return out;
    QRect area = request.area;
    QRect within(QPoint(0, 0), screen);
    if (request.window != 0) {
        out.showing = windowShowing(request.window);
        if (out.showing != WindowShowing::Shown)
            return out;
        const std::optional<QRect> rect = windowRect(request.window);
        if (!rect) {
            out.showing = WindowShowing::Gone;
            return out;
        }
        area.translate(rect->topLeft());
        within &= *rect;
    }
    out.areaOrigin = area.topLeft();
    const QRect part = area & within;
    if (!part.isEmpty()) {
        out.picture = grabRect(part);
        if (out.picture.isNull())
            return out;
        out.at = part.topLeft() - area.topLeft();
    }
    if (request.pointer)
        out.pointer = pointerPosition();
    out.ok = true;
    return out;
}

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
