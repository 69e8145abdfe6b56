// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gbk.h"

#include <QList>

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <vector>

namespace {

// One conversion descriptor per thread and direction; iconv_t is not thread-safe.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid())
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Back to the initial shift state.
    void reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }
    // One iconv call; returns its result and errno.
    size_t step(char** in, size_t* inLeft, char** out, size_t* outLeft, int* error)
    {
        errno = 0;
        const size_t r = iconv(cd_, in, inLeft, out, outLeft);
        *error = errno;
        return r;
    }

private:
    iconv_t cd_;
};

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr const char* kUcs4 = "UCS-4LE";
#else
constexpr const char* kUcs4 = "UCS-4BE";
#endif

Converter& encoder()
{
    thread_local Converter c("GBK", kUcs4);
    return c;
}

Converter& decoder()
{
    thread_local Converter c(kUcs4, "GBK");
    return c;
}

} // namespace

QByteArray toGbk(const QString& text)
{
    if (text.isEmpty())
        return {};
    // toUcs4 turns unpaired surrogates into U+FFFD, which GBK cannot hold: "?".
    QList<uint> ucs4 = text.toUcs4();
    Converter& c = encoder();
    QByteArray out;
    if (!c.valid()) {
        for (uint u : ucs4)
            out.append(u < 0x80 ? char(u) : '?');
        return out;
    }
    // Every code point takes at most 4 GBK bytes (GB18030 never reached here: 2).
    out.resize(ucs4.size() * 4);
    char* in = reinterpret_cast<char*>(ucs4.data());
    size_t inLeft = size_t(ucs4.size()) * 4;
    char* o = out.data();
    size_t outLeft = size_t(out.size());
    c.reset();
    while (inLeft > 0) {
        int error = 0;
        if (c.step(&in, &inLeft, &o, &outLeft, &error) != size_t(-1))
            break;
        if (error == EILSEQ || error == EINVAL) {
            // One code point GBK cannot hold: "?" and on with the next one.
            if (outLeft == 0)
                break;
            *o++ = '?';
            --outLeft;
            const size_t skip = inLeft < 4 ? inLeft : 4;
            in += skip;
            inLeft -= skip;
            c.reset();
        } else {
            break; // E2BIG cannot happen with the buffer above; stop rather than loop
        }
    }
    out.resize(o - out.data());
    return out;
}

QString fromGbk(const char* data, qsizetype size)
{
    if (size <= 0)
        return {};
    Converter& c = decoder();
    // Each input byte yields at most one code point.
    std::vector<char32_t> buf(size_t(size) + 1);
    if (!c.valid()) {
        for (qsizetype i = 0; i < size; ++i)
            buf[size_t(i)] = uchar(data[i]) < 0x80 ? char32_t(uchar(data[i])) : 0xFFFD;
        return QString::fromUcs4(buf.data(), size);
    }
    char* in = const_cast<char*>(data);
    size_t inLeft = size_t(size);
    char* o = reinterpret_cast<char*>(buf.data());
    size_t outLeft = buf.size() * sizeof(char32_t);
    c.reset();
    while (inLeft > 0) {
        int error = 0;
        if (c.step(&in, &inLeft, &o, &outLeft, &error) != size_t(-1))
            break;
        if ((error == EILSEQ || error == EINVAL) && outLeft >= sizeof(char32_t)) {
            // Invalid or truncated sequence: U+FFFD for its first byte, then the next byte.
            const char32_t replacement = 0xFFFD;
            memcpy(o, &replacement, sizeof replacement);
            o += sizeof replacement;
            outLeft -= sizeof replacement;
            ++in;
            --inLeft;
            c.reset();
        } else {
            break;
        }
    }
    const qsizetype count = qsizetype((o - reinterpret_cast<char*>(buf.data())) / sizeof(char32_t));
    return QString::fromUcs4(buf.data(), count);
}

QString fromGbk(const QByteArray& bytes)
{
    return fromGbk(bytes.constData(), bytes.size());
}

qsizetype gbkLength(const QString& text)
{
    return toGbk(text).size();
}
