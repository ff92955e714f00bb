/*
 * Serves a picture's bytes at chosen offsets, from memory or from an open file, behind one clamped
 * read. Copies of a file input share one handle, its lock and its failure flag, so a failed read
 * through one copy shows in the others. The cursor adds sequential reading on top, and the device
 * passes Qt's reads to the same function. The cursor holds only a pointer to its input, which must
 * outlive it.
 */
#include "models/richmenu/image_input.h"

#include "models/richmenu/image_source.h"
#include "core/ui_text.h"

#include <QFile>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace tovalia {

namespace {

constexpr UiText uiText{"RichMenuImage"};

// A file is read in pieces of this size.
constexpr qint64 kPieceBytes = 256 * 1024;

} // namespace

QString rmUnreadableText() { return uiText("無法讀取檔案"); }

// One handle shared by the input's copies; the decoders may read it from threads of their own, one
// piece at a time.
struct RmInput::File {
    QFile file;
    std::mutex mutex;
    // Atomic because readFailed() looks at it without taking the mutex.
    std::atomic<bool> failed{false};
};

RmInput::RmInput(QByteArray bytes) : m_bytes(std::move(bytes)) {}

RmInput RmInput::openFile(const QString &path)
{
    auto f = std::make_shared<File>();
    f->file.setFileName(path);
    // Unbuffered: the cursors keep buffers of their own.
    if (!f->file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || f->file.isSequential())
        throw RmImageException(rmUnreadableText());
    RmInput input;
    // Taken once, so size() never touches the shared handle and needs no lock.
    input.m_fileSize = f->file.size();
    input.m_file = std::move(f);
    return input;
}

qint64 RmInput::read(qint64 pos, void *out, qint64 n) const
{
    if (pos < 0 || n < 0)
        return -1;
    const qint64 available = std::max<qint64>(0, size() - pos);
    n = std::min(n, available);
    if (n == 0)
        return 0;
    if (!m_file) {
        std::memcpy(out, m_bytes.constData() + pos, size_t(n));
        return n;
    }
    // Seek and reads stay under one lock, since another thread's seek in between would move the
    // shared file position.
    std::lock_guard lock(m_file->mutex);
    qint64 done = 0;
    if (m_file->file.seek(pos)) {
        while (done < n) {
            const qint64 got = m_file->file.read(static_cast<char *>(out) + done, n - done);
            if (got <= 0)
                break; // an error, or a file shorter than it was: not the file that was opened
            done += got;
        }
    }
    if (done == n)
        return n;
    m_file->failed = true;
    return -1;
}

bool RmInput::readFailed() const { return m_file && m_file->failed; }

QByteArray RmInput::slice(qint64 pos, qint64 n) const
{
    const qint64 available = std::max<qint64>(0, size() - std::max<qint64>(0, pos));
    // Clamped before the buffer is allocated, so an oversized request costs no more than the bytes
    // left: at 90 of 100, asking for 50 gives 10.
    n = std::clamp<qint64>(n, 0, available);
    if (!m_file)
        return m_bytes.mid(qsizetype(pos), qsizetype(n));
    QByteArray out(qsizetype(n), Qt::Uninitialized);
    const qint64 got = read(pos, out.data(), n);
    if (got < 0)
        return QByteArray();
    out.truncate(qsizetype(got));
    return out;
}

void RmInputCursor::seek(qint64 pos) { m_pos = std::max<qint64>(0, pos); }

const uchar *RmInputCursor::next(qint64 most, qint64 *count)
{
    const qint64 left = m_input->size() - m_pos;
    if (left <= 0 || most <= 0) {
        *count = 0;
        return nullptr;
    }
    if (m_input->inMemory()) {
        *count = std::min(most, left);
        const auto *p = reinterpret_cast<const uchar *>(m_input->bytes().constData()) + m_pos;
        m_pos += *count;
        return p;
    }
    // An empty buffer fails this test for every position, so the first call fills it. A seek that
    // stays inside the buffered range costs no file read.
    if (m_pos < m_bufferAt || m_pos >= m_bufferAt + m_buffer.size()) {
        m_buffer.resize(qsizetype(kPieceBytes));
        const qint64 got = m_input->read(m_pos, m_buffer.data(), kPieceBytes);
        if (got <= 0) {
            m_buffer.clear();
            *count = got < 0 ? -1 : 0;
            return nullptr;
        }
        m_buffer.truncate(qsizetype(got));
        m_bufferAt = m_pos;
    }
    // With a buffer of 262144 bytes and the cursor 10 bytes into it, a larger request gets 262134;
    // the next call refills.
    const qint64 at = m_pos - m_bufferAt;
    *count = std::min(most, qint64(m_buffer.size()) - at);
    m_pos += *count;
    return reinterpret_cast<const uchar *>(m_buffer.constData()) + at;
}

bool RmInputCursor::readExact(void *out, qint64 n)
{
    auto *o = static_cast<uchar *>(out);
    // Loops because one piece may end at the buffer's edge. On failure, bytes already copied stay
    // in `out` and the cursor stays past them.
    while (n > 0) {
        qint64 got = 0;
        const uchar *p = next(n, &got);
        if (!p)
            return false;
        std::memcpy(o, p, size_t(got));
        o += got;
        n -= got;
    }
    return true;
}

bool RmInputCursor::skip(qint64 n)
{
    // Compares with what is left rather than adding first, so a huge `n` cannot overflow the
    // position.
    if (n < 0 || n > m_input->size() - m_pos)
        return false;
    m_pos += n;
    return true;
}

RmInputDevice::RmInputDevice(RmInput input, QObject *parent) : QIODevice(parent), m_input(std::move(input))
{
    // Unbuffered, as QBuffer is: pos() is then where the next read starts.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 RmInputDevice::readData(char *data, qint64 maxSize)
{
    return m_input.read(pos(), data, maxSize);
}

} // namespace tovalia
