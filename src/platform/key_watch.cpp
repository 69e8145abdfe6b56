// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/key_watch.h"

#include "platform/key_codes.h"
#include "platform/log.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QSocketNotifier>

#include <xcb/record.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xcbext.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kAltCode = 18;
constexpr int kF10Code = 121;
constexpr std::size_t kEventBytes = 32;
constexpr std::uint8_t kRecordFromServer = 0;

bool isKeypadKeysym(quint32 keysym)
{
    return keysym >= 0xff80 && keysym <= 0xffbd;
}

} // namespace

void KeyMessageFilter::feed(const RawKeyEvent& event)
{
    if (pendingRelease_) {
        const RawKeyEvent release = *pendingRelease_;
        pendingRelease_.reset();
        // The server repeats a held key as a release and a press at one time.
        if (event.press && event.code == release.code && event.time == release.time)
            return;
        deliver(release);
    }
    if (!event.press) {
        pendingRelease_ = event;
        return;
    }
    deliver(event);
}

void KeyMessageFilter::flush()
{
    if (!pendingRelease_)
        return;
    const RawKeyEvent release = *pendingRelease_;
    pendingRelease_.reset();
    deliver(release);
}

void KeyMessageFilter::deliver(const RawKeyEvent& event)
{
    if (event.code == kAltCode) {
        altHeld_ = event.press;
        return;
    }
    if (event.code == kF10Code || altHeld_ || event.code == 0)
        return;
    sink_(event.press ? KeyMessage::Down : KeyMessage::Up, event.code);
}

std::size_t parseRecordedKeys(const std::uint8_t* data, std::size_t size, RecordedKey* out, std::size_t capacity)
{
    std::size_t n = 0;
    for (std::size_t at = 0; at + kEventBytes <= size && n < capacity; at += kEventBytes) {
        const std::uint8_t type = data[at] & 0x7f;
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
            continue;
        xcb_key_press_event_t e;
        std::memcpy(&e, data + at, sizeof e);
        out[n++] = RecordedKey{type == XCB_KEY_PRESS, e.detail, e.state, e.time};
    }
    return n;
}

struct KeyWatch::X {
    xcb_connection_t* control = nullptr; // the context and the key map
    xcb_connection_t* data = nullptr;    // the recorded events
    xcb_record_context_t context = 0;
    xcb_record_enable_context_cookie_t cookie{};
    xcb_key_symbols_t* symbols = nullptr;
    std::unique_ptr<QSocketNotifier> dataNotifier;
    std::unique_ptr<QSocketNotifier> controlNotifier;

    ~X()
    {
        dataNotifier.reset();
        controlNotifier.reset();
        if (symbols)
            xcb_key_symbols_free(symbols);
        if (control && context) {
            // Disabling ends the data connection's stream; freeing the context ends RECORD.
            xcb_record_disable_context(control, context);
            xcb_record_free_context(control, context);
            xcb_flush(control);
        }
        if (data)
            xcb_disconnect(data);
        if (control)
            xcb_disconnect(control);
    }

    int codeOf(const RecordedKey& key) const
    {
        quint32 keysym = xcb_key_symbols_get_keysym(symbols, key.keycode, 0);
        // With Num Lock on, the keypad gives its digits.
        if (isKeypadKeysym(keysym) && (key.state & XCB_MOD_MASK_2)) {
            const quint32 second = xcb_key_symbols_get_keysym(symbols, key.keycode, 1);
            if (isKeypadKeysym(second))
                keysym = second;
        }
        return windowsKeyCode(keysym);
    }
};

KeyWatch::KeyWatch(Sink sink, QObject* parent)
    : QObject(parent), sink_(std::move(sink)), filter_([this](KeyMessage message, int code) { queue(message, code); })
{
}

KeyWatch::~KeyWatch()
{
    stop();
}

KeyWatch::Mode KeyWatch::start()
{
    if (mode_ != Mode::Off)
        return mode_;
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
        if (startRecord()) {
            mode_ = Mode::SystemWide;
            return mode_;
        }
    } else {
        reason_ = QStringLiteral("the display platform \"%1\" is not X11").arg(platform);
    }
    qCWarning(lcX11) << "global hotkeys are unavailable:" << reason_ << "- only the program's own windows see them";
    QCoreApplication::instance()->installEventFilter(this);
    mode_ = Mode::OwnWindows;
    return mode_;
}

void KeyWatch::stop()
{
    if (mode_ == Mode::OwnWindows && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    x_.reset();
    mode_ = Mode::Off;
}

bool KeyWatch::startRecord()
{
    auto x = std::make_unique<X>();
    x->control = xcb_connect(nullptr, nullptr);
    x->data = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x->control) || xcb_connection_has_error(x->data)) {
        reason_ = QStringLiteral("the X display cannot be reached");
        return false;
    }
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(x->control, &xcb_record_id);
    if (!ext || !ext->present) {
        reason_ = QStringLiteral("the X server has no RECORD extension");
        return false;
    }
    std::free(xcb_record_query_version_reply(x->control, xcb_record_query_version(x->control, 1, 13), nullptr));

    x->context = xcb_generate_id(x->control);
    xcb_record_range_t range;
    std::memset(&range, 0, sizeof range);
    range.device_events.first = XCB_KEY_PRESS;
    range.device_events.last = XCB_KEY_RELEASE;
    xcb_record_client_spec_t clients = XCB_RECORD_CS_ALL_CLIENTS;
    xcb_generic_error_t* error = xcb_request_check(
        x->control, xcb_record_create_context_checked(x->control, x->context, 0, 1, 1, &clients, &range));
    if (error) {
        reason_ = QStringLiteral("RECORD refused a context (error %1)").arg(error->error_code);
        std::free(error);
        x->context = 0;
        return false;
    }
    x->symbols = xcb_key_symbols_alloc(x->control);
    // Key map changes (MappingNotify) come to every client; the control connection listens.
    x->cookie = xcb_record_enable_context(x->data, x->context);
    xcb_flush(x->data);

    x->dataNotifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(x->data), QSocketNotifier::Read);
    connect(x->dataNotifier.get(), &QSocketNotifier::activated, this, &KeyWatch::readRecord);
    x->controlNotifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(x->control), QSocketNotifier::Read);
    connect(x->controlNotifier.get(), &QSocketNotifier::activated, this, &KeyWatch::readControl);
    x_ = std::move(x);
    return true;
}

void KeyWatch::readControl()
{
    if (!x_)
        return;
    while (xcb_generic_event_t* event = xcb_poll_for_event(x_->control)) {
        if ((event->response_type & 0x7f) == XCB_MAPPING_NOTIFY)
            xcb_refresh_keyboard_mapping(x_->symbols, reinterpret_cast<xcb_mapping_notify_event_t*>(event));
        std::free(event);
    }
}

void KeyWatch::readRecord()
{
    if (!x_)
        return;
    xcb_connection_t* data = x_->data;
    const unsigned int sequence = x_->cookie.sequence;
    for (;;) {
        // Reading an event pulls whatever the socket holds into xcb's queues.
        while (xcb_generic_event_t* event = xcb_poll_for_event(data))
            std::free(event);
        bool any = false;
        void* raw = nullptr;
        xcb_generic_error_t* error = nullptr;
        while (xcb_poll_for_reply(data, sequence, &raw, &error)) {
            if (error) {
                qCWarning(lcX11) << "RECORD stopped with error" << error->error_code << ": global hotkeys are silent";
                std::free(error);
                x_->dataNotifier->setEnabled(false);
                return;
            }
            if (!raw)
                break;
            any = true;
            auto* reply = static_cast<xcb_record_enable_context_reply_t*>(raw);
            if (reply->category == kRecordFromServer && reply->element_header == 0) {
                const int length = xcb_record_enable_context_data_length(reply);
                const std::uint8_t* bytes = xcb_record_enable_context_data(reply);
                RecordedKey keys[64];
                std::size_t at = 0;
                const std::size_t size = length > 0 ? std::size_t(length) : 0;
                while (at < size) {
                    const std::size_t chunk = std::min(size - at, sizeof keys / sizeof keys[0] * kEventBytes);
                    const std::size_t n = parseRecordedKeys(bytes + at, chunk, keys, std::size(keys));
                    for (std::size_t i = 0; i < n; ++i)
                        filter_.feed(RawKeyEvent{keys[i].press, x_->codeOf(keys[i]), keys[i].time});
                    at += chunk;
                }
            }
            std::free(raw);
            raw = nullptr;
        }
        if (xcb_connection_has_error(data)) {
            qCWarning(lcX11) << "the RECORD connection broke: global hotkeys are silent";
            x_->dataNotifier->setEnabled(false);
            break;
        }
        if (!any)
            break;
    }
    filter_.flush();
    drain();
}

bool KeyWatch::eventFilter(QObject* watched, QEvent* event)
{
    // Key events reach a window first and then travel through its widgets: only the
    // window's copy counts.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && watched->isWindowType()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat()) {
            const quint32 keysym = key->nativeVirtualKey() ? key->nativeVirtualKey() : keysymOfQtKey(key->key());
            filter_.feed(
                RawKeyEvent{event->type() == QEvent::KeyPress, windowsKeyCode(keysym), quint32(key->timestamp())});
            filter_.flush();
            drain();
        }
    }
    return QObject::eventFilter(watched, event);
}

void KeyWatch::queue(KeyMessage message, int code)
{
    queue_.emplace_back(message, code);
}

void KeyWatch::drain()
{
    // A hotkey's action may open a dialog whose event loop reads more keys: they queue
    // behind and are handled there, in order.
    while (!queue_.empty()) {
        const auto [message, code] = queue_.front();
        queue_.pop_front();
        sink_(message, code);
    }
}
