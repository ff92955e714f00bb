// A picture file's bytes where they lie, for the decoders (image_decode.h): in memory, or in a file on
// disk that is read piece by piece as the decoders get to it, so that a large file is never held whole
// beside its decoded rows.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>

namespace tovalia {

class RmInput {
public:
    RmInput() = default;
    // A buffer is an input as it stands (shared, not copied).
    RmInput(QByteArray bytes);
    // The file at `path`, opened for reading; fails with an RmImageException "無法讀取檔案" when it
    // cannot be opened. The file is read where it is, a piece at a time: a file that becomes shorter
    // meanwhile can no longer be read (a read of it fails), one that grows is read to its first size.
    static RmInput openFile(const QString &path);

    qint64 size() const { return m_file ? m_fileSize : m_bytes.size(); }
    bool isEmpty() const { return size() == 0; }
    bool inMemory() const { return !m_file; }
    // The bytes of an input in memory (empty for a file).
    const QByteArray &bytes() const { return m_bytes; }

    // Copies up to `n` bytes from `pos` into `out`: how many, fewer at the end of the input (0 from
    // it on), or -1 when the file cannot be read. Safe from any thread.
    qint64 read(qint64 pos, void *out, qint64 n) const;
    // The bytes [pos, pos + n), fewer at the end; empty when the file cannot be read.
    QByteArray slice(qint64 pos, qint64 n) const;
    // The whole input (a file read whole: meant for small ones).
    QByteArray readAll() const { return inMemory() ? m_bytes : slice(0, size()); }
    // Some read of the file failed (it became shorter, say): what was decoded from it is not the
    // file's picture.
    bool readFailed() const;

private:
    struct File;
    QByteArray m_bytes;
    std::shared_ptr<File> m_file;
    qint64 m_fileSize = 0;
};

// "無法讀取檔案": a file that cannot be opened, or that fails while it is read.
QString rmUnreadableText();

// The input read in order, a piece at a time: an input in memory gives its bytes where they are, a
// file goes through a buffer of its own.
class RmInputCursor {
public:
    explicit RmInputCursor(const RmInput &input, qint64 pos = 0) : m_input(&input), m_pos(pos) {}

    qint64 pos() const { return m_pos; }
    void seek(qint64 pos);
    // The next bytes: at least one and at most `most`, the cursor moved past them; null with *count 0
    // at the end of the input, null with *count -1 when the file cannot be read. Valid until the next
    // call.
    const uchar *next(qint64 most, qint64 *count);
    // Copies exactly `n` bytes; false at the end of the input or when the file cannot be read.
    bool readExact(void *out, qint64 n);
    // Moves past `n` bytes; false when fewer are left.
    bool skip(qint64 n);

private:
    const RmInput *m_input;
    qint64 m_pos = 0;
    QByteArray m_buffer;  // a file's bytes [m_bufferAt, m_bufferAt + size)
    qint64 m_bufferAt = 0;
};

// The input as a read-only random-access device, for the image codec's readers.
class RmInputDevice : public QIODevice {
public:
    explicit RmInputDevice(RmInput input, QObject *parent = nullptr);

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_input.size(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    RmInput m_input;
};

} // namespace tovalia
