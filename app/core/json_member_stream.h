// A JSON object read as it arrives, one of whose members is too large to keep in memory (a whole
// backup in its reply): the bytes of that member's object go to a writer piece by piece, the rest
// of the document (small) is kept with the member's value written as {}, and the direct members of
// the streamed object named in `captured` are kept too. Text inside strings that is no Unicode (an
// ill-formed UTF-8 sequence, a \u escape of a lone surrogate) is replaced by U+FFFD, nesting deeper
// than kMaxJsonDepth and a NUL outside strings end the reading — the rules parseJson applies to a
// whole reply. Brackets and strings are followed here; the rest of the grammar is checked when the
// kept part is parsed and when the written bytes are checked afterwards (Json::accept).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <functional>
#include <string>

namespace tovalia {

class JsonMemberStream {
public:
    // Takes one piece of the streamed object; false stops the reading (a write failed).
    using Writer = std::function<bool(QByteArrayView piece)>;

    // The longest text a captured member keeps; a longer one is dropped.
    static constexpr qsizetype kMaxCapture = 4096;

    // `member` names the top-level member whose object is streamed; `maxKept` bounds the rest.
    JsonMemberStream(QByteArray member, QList<QByteArray> captured, Writer writer, qsizetype maxKept);

    // Reads the next piece of the document; false once it cannot be read on (see above), the
    // writer refused a piece, or the kept part grew past its bound.
    bool feed(QByteArrayView piece);
    // The end of the document: false when it ended inside a string or with a bracket open, or was
    // refused before.
    bool finish();

    // The member was an object and went to the writer whole.
    bool streamed() const { return m_streamed; }
    bool writeFailed() const { return m_writeFailed; }
    bool keptTooLarge() const { return m_keptTooLarge; }
    // The document without the streamed object (its value as {}).
    const QByteArray &kept() const { return m_kept; }
    // The captured members' values as they stood, trimmed; the last of a name repeated.
    const QHash<QByteArray, QByteArray> &captures() const { return m_captures; }

private:
    struct Level {
        bool expectKey = false;  // after "{" or ",": the next string names a member
        bool afterColon = false; // the next value starts the member's value
        QByteArray key;          // the member being read
    };

    // Reads `data`; the index where it stopped for want of bytes (`size` when it read all).
    qsizetype scan(const char *data, qsizetype size, bool last);
    void put(const char *bytes, qsizetype n);
    void putReplacement();
    void keyEnds();
    bool flush();
    void fail() { m_failed = true; }
    void valueStarts(int depth, char first);
    void endCapture();
    bool trackedLevel(int depth) const;

    const QByteArray m_member;
    const QList<QByteArray> m_captured;
    Writer m_writer;
    const qsizetype m_maxKept;

    std::string m_stack; // the open brackets, "{" or "["
    Level m_levels[3];   // depth 1 (the document) and 2 (the streamed object)
    bool m_inString = false;
    int m_keyOf = 0; // the string being read names a member at this depth (0: it does not)
    bool m_keyTooLong = false;
    bool m_streaming = false;
    bool m_streamed = false;
    bool m_memberSeen = false;
    bool m_capturing = false;
    QByteArray m_captureKey;
    QByteArray m_capture;
    bool m_failed = false;
    bool m_writeFailed = false;
    bool m_keptTooLarge = false;
    bool m_any = false;

    QByteArray m_carry;   // the start of a character or escape cut by the end of a piece
    QByteArray m_pending; // written bytes not handed to the writer yet
    QByteArray m_kept;
    QHash<QByteArray, QByteArray> m_captures;
};

} // namespace tovalia
