/*
 * Walks the brackets and strings of a JSON document that arrives in arbitrary pieces and splits it
 * while reading: one member's object goes to the writer, everything else into a bounded buffer.
 * feed joins each piece to the few bytes left from the last, scan decides what each byte is, and
 * put routes it by the flags scan has set. Those flags, the bracket stack and the two tracked
 * levels live in the object, so a piece may end anywhere. Pieces are fed in order, then finish is
 * called once. A failure is final.
 */
#include "core/json_member_stream.h"

#include "core/json.h"

#include <utility>

namespace tovalia {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD in UTF-8
// A member name longer than this is none of those looked for.
constexpr qsizetype kMaxKey = 256;

bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Tells which bytes can form a run outside strings, such as a number or true. NUL is left out so
// that one in the middle of a run still reaches its own case in scan.
bool isPlainOutside(unsigned char c)
{
    return !isSpace(c) && c != '"' && c != '{' && c != '}' && c != '[' && c != ']' && c != ',' && c != ':'
        && c != '\0';
}

} // namespace

// The writer must hold a callable: flush calls it unchecked, and an empty std::function throws
// there.
JsonMemberStream::JsonMemberStream(QByteArray member, QList<QByteArray> captured, Writer writer, qsizetype maxKept)
    : m_member(std::move(member)), m_captured(std::move(captured)), m_writer(std::move(writer)), m_maxKept(maxKept)
{
}

bool JsonMemberStream::feed(QByteArrayView piece)
{
    if (m_failed)
        return false;
    if (piece.isEmpty())
        return true;
    m_any = true;
    // Declared out here because data may point into it until scan returns.
    QByteArray joined;
    const char *data = piece.data();
    qsizetype size = piece.size();
    if (!m_carry.isEmpty()) {
        joined = std::exchange(m_carry, {});
        joined.append(piece);
        data = joined.constData();
        size = joined.size();
    }
    const qsizetype stopped = scan(data, size, false);
    // What stays behind is at most 11 bytes, an escape short of the 12 a surrogate pair takes, or
    // a cut UTF-8 character. It is read again from its first byte with the next piece.
    if (!m_failed && stopped < size)
        m_carry = QByteArray(data + stopped, size - stopped);
    return flush();
}

bool JsonMemberStream::finish()
{
    if (m_failed)
        return false;
    if (!m_carry.isEmpty()) {
        const QByteArray rest = std::exchange(m_carry, {});
        // With no more bytes to come, scan takes a cut escape or character as it stands instead of
        // waiting.
        scan(rest.constData(), rest.size(), true);
    }
    if (!flush())
        return false;
    // An empty document is refused through m_any. True says only that strings and brackets closed,
    // not that the grammar holds.
    return m_any && !m_inString && m_stack.empty();
}

// Runs once per piece, so m_pending never holds more than one piece yields. After a failure the
// bytes still pending are not handed over.
bool JsonMemberStream::flush()
{
    if (m_failed)
        return false;
    if (m_pending.isEmpty())
        return true;
    if (!m_writer(m_pending)) {
        m_writeFailed = true;
        m_failed = true;
        return false;
    }
    m_pending.clear();
    return true;
}

// True when the innermost open bracket is the "{" at this depth. Depth 2 counts only inside the
// streamed object, so members of other nested objects are never taken for captured ones. Callers
// test this before indexing m_levels, which has no entry beyond 2.
bool JsonMemberStream::trackedLevel(int depth) const
{
    return (depth == 1 || (depth == 2 && m_streaming)) && int(m_stack.size()) == depth && m_stack.back() == '{';
}

// Adds bytes to the streamed or the kept side, and also to a running capture and a key being read.
// The flags must therefore be set before the first byte concerned and cleared after the last,
// which is why scan orders its steps as it does.
void JsonMemberStream::put(const char *bytes, qsizetype n)
{
    if (m_streaming) {
        m_pending.append(bytes, n);
    } else {
        if (m_kept.size() + n > m_maxKept) {
            m_keptTooLarge = true;
            m_failed = true;
            return;
        }
        m_kept.append(bytes, n);
    }
    if (m_capturing) {
        if (m_capture.size() + n > kMaxCapture) {
            // Too long for what it is asked for: as if it were not there.
            m_capturing = false;
            // Also drops an earlier value of a repeated name, which would otherwise pass for the
            // last one.
            m_captures.remove(m_captureKey);
        } else {
            m_capture.append(bytes, n);
        }
    }
    if (m_keyOf) {
        QByteArray &key = m_levels[m_keyOf].key;
        // The 2 allows for the quotes, which are collected with the name.
        if (key.size() + n > kMaxKey + 2)
            m_keyTooLong = true;
        else
            key.append(bytes, n);
    }
}

void JsonMemberStream::putReplacement() { put(kReplacement, 3); }

void JsonMemberStream::keyEnds()
{
    // The key as written, quotes included: its name, its escapes read as JSON reads them.
    QByteArray &key = m_levels[m_keyOf].key;
    m_keyOf = 0;
    if (m_keyTooLong) {
        // An empty key stands for a name too long to be compared.
        key.clear();
        return;
    }
    if (!key.contains('\\')) {
        key = key.mid(1, key.size() - 2);
        return;
    }
    const std::optional<Json> name = parseJson(key);
    key = name && name->is_string() ? QByteArray::fromStdString(name->get_ref<const std::string &>()) : QByteArray();
}

// Called with the first byte of a member's value before that byte is put, so that the byte already
// goes to the right side.
void JsonMemberStream::valueStarts(int depth, char first)
{
    const QByteArray &key = m_levels[depth].key;
    if (depth == 1 && key == m_member) {
        // One member of that name: a second would leave two documents to choose from.
        if (m_memberSeen) {
            fail();
            return;
        }
        m_memberSeen = true;
        if (first == '{') {
            // Only the placeholder is kept. The real "{" follows through put and, with m_streaming
            // now set, goes to the writer. A value that is no object stays in the kept part, and
            // streamed() remains false.
            m_kept.append("{}");
            m_streaming = true;
        }
    } else if (depth == 2 && m_captured.contains(key)) {
        m_capturing = true;
        m_captureKey = key;
        m_capture.clear();
    }
}

void JsonMemberStream::endCapture()
{
    m_capturing = false;
    m_captures.insert(m_captureKey, m_capture.trimmed());
}

// Each round handles one token or a run of like bytes. It returns early only inside a string,
// where an escape or character is cut and last is false; the index returned is then the first byte
// not consumed.
qsizetype JsonMemberStream::scan(const char *data, qsizetype size, bool last)
{
    const auto *u = reinterpret_cast<const unsigned char *>(data);
    qsizetype i = 0;
    while (i < size && !m_failed) {
        const unsigned char c = u[i];
        const qsizetype left = size - i;
        if (m_inString) {
            if (c == '"') {
                put(data + i, 1);
                m_inString = false;
                if (m_keyOf)
                    keyEnds();
                ++i;
            } else if (c == '\\') {
                // An escape: a \u of a lone surrogate is no character. Its whole is waited for.
                if (left < 2 || (data[i + 1] == 'u' && left < 12)) {
                    if (!last)
                        return i;
                }
                if (left < 2 || data[i + 1] != 'u') {
                    put(data + i, std::min<qsizetype>(left, 2));
                    i += std::min<qsizetype>(left, 2);
                    continue;
                }
                const int unit = jsonHexUnit(data, i + 2, size);
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    const bool paired = i + 7 < size && data[i + 6] == '\\' && data[i + 7] == 'u';
                    const int next = paired ? jsonHexUnit(data, i + 8, size) : -1;
                    if (next >= 0xDC00 && next <= 0xDFFF) {
                        put(data + i, 12);
                        i += 12;
                    } else {
                        putReplacement();
                        i += 6;
                    }
                } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    putReplacement();
                    i += 6;
                } else {
                    put(data + i, 2); // the escaped character; a bad escape is the parser's to refuse
                    i += 2;
                }
            } else if (c >= 0x80) {
                // The lead byte gives the length to wait for: E4 BD at the end of a piece is held
                // until its third byte comes. On the last call jsonUtf8At sees the cut sequence as
                // ill-formed and it is replaced.
                const qsizetype need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
                if (left < need && !last)
                    return i;
                const qsizetype length = jsonUtf8At(u + i, left);
                if (length < 0) {
                    putReplacement();
                    i += -length;
                } else {
                    put(data + i, length);
                    i += length;
                }
            } else {
                qsizetype j = i + 1;
                while (j < size && u[j] != '"' && u[j] != '\\' && u[j] < 0x80)
                    ++j;
                put(data + i, j - i);
                i = j;
            }
            continue;
        }
        // Spaces are taken before the afterColon test, so those between the colon and the value do
        // not count as its start.
        if (isSpace(c)) {
            qsizetype j = i + 1;
            while (j < size && isSpace(u[j]))
                ++j;
            put(data + i, j - i);
            i = j;
            continue;
        }
        const int depth = int(m_stack.size());
        if (trackedLevel(depth) && m_levels[depth].afterColon) {
            m_levels[depth].afterColon = false;
            valueStarts(depth, char(c));
            if (m_failed)
                break;
        }
        switch (c) {
        case '"':
            m_inString = true;
            // Only a string right after "{" or "," names a member. m_keyOf is set before the quote
            // is put, as keyEnds expects both quotes in the key.
            if (trackedLevel(depth) && m_levels[depth].expectKey) {
                m_levels[depth].expectKey = false;
                m_levels[depth].key.clear();
                m_keyTooLong = false;
                m_keyOf = depth;
            }
            put(data + i, 1);
            ++i;
            break;
        case '{':
        case '[':
            // Checked before the push: the 64th open bracket passes, the 65th fails.
            if (depth + 1 > kMaxJsonDepth) {
                fail();
                break;
            }
            put(data + i, 1);
            m_stack.push_back(char(c));
            ++i;
            // Needs the bracket already on the stack, and for depth 2 the m_streaming that
            // valueStarts has just set.
            if (c == '{' && trackedLevel(depth + 1))
                m_levels[depth + 1] = Level{true, false, {}};
            break;
        case '}':
        case ']':
            if (m_stack.empty() || m_stack.back() != (c == '}' ? '{' : '[')) {
                fail();
                break;
            }
            // Ends the capture before the bracket is put, so {"v":3} gives 3 and not 3}.
            if (m_capturing && depth == 2)
                endCapture();
            put(data + i, 1);
            m_stack.pop_back();
            ++i;
            // Cleared only after the closing bracket was put, so the writer receives it too.
            if (m_streaming && m_stack.size() == 1) {
                m_streaming = false;
                m_streamed = true;
            }
            break;
        case ',':
            // Commas deeper down belong to the value: [1,2] is captured whole.
            if (m_capturing && depth == 2)
                endCapture();
            put(data + i, 1);
            ++i;
            if (trackedLevel(depth))
                m_levels[depth].expectKey = true;
            break;
        case ':':
            put(data + i, 1);
            ++i;
            if (trackedLevel(depth))
                m_levels[depth].afterColon = true;
            break;
        case '\0':
            // The parser would take it for the end and leave what follows unread.
            fail();
            break;
        default: {
            // A number cut between pieces simply goes on as another run, as afterColon was cleared
            // at its first byte.
            qsizetype j = i + 1;
            while (j < size && isPlainOutside(u[j]))
                ++j;
            put(data + i, j - i);
            i = j;
            break;
        }
        }
    }
    return size;
}

} // namespace tovalia
