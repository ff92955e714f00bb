/*
 * Measures text as grapheme clusters, UTF-16 units or code points, and cuts input back so that a
 * field stays within its maximum. TextLimit::fit does the cutting for both kinds of field. The
 * validator calls it on the text a line edit proposes, after the edit has been merged in.
 * LimitedTextEdit catches keys, input method commits and pasted text before they reach its
 * document, asks fitted what there is room for and hands that on. A maximum of zero or less turns
 * limiting off.
 */
#include "widgets/common/text_limit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace tovalia {

int graphemeCount(const QString &text)
{
    if (text.isEmpty())
        return 0;
    // The finder starts at position 0, so toNextBoundary yields the end of each cluster and then
    // -1; the number of steps is the number of clusters.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString graphemeLeft(const QString &text, int count)
{
    if (count <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        // The text has fewer clusters than asked for, so it is returned whole: "ab" with a count
        // of 5 ends here on the third step.
        if (next == -1)
            return text;
        end = next;
    }
    return text.left(end);
}


namespace {

// The positions where a user-perceived character ends, in order (the last is the text's size).
QList<qsizetype> graphemeEnds(const QString &text)
{
    QList<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype p = finder.toNextBoundary(); p != -1; p = finder.toNextBoundary())
        ends.append(p);
    return ends;
}

// The text as the document holds it, with line breaks as "\n".
QString asPlain(QString text)
{
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    text.replace(u'\r', u'\n');
    return text;
}

} // namespace

// An emoji stored as a surrogate pair counts 2 in utf16, but 1 in codePoints and 1 in graphemes.
int TextLimit::count(const QString &text) const
{
    if (m_unit == Unit::utf16)
        return int(text.size());
    if (m_unit == Unit::codePoints)
        return int(text.toUcs4().size());
    return int(graphemeEnds(text).size());
}

// Counts the joined text for every candidate instead of subtracting lengths, because clusters can
// merge at the seams: a combining mark inserted after a letter adds nothing. With before "abc",
// insert "wxyz", no after and 5 allowed, the lengths 4 and 3 give 7 and 6, and length 2 gives 5,
// so "wx" is returned.
QString TextLimit::fit(const QString &before, const QString &insert, const QString &after, int allowed) const
{
    if (count(before + insert + after) <= allowed)
        return insert;
    QList<qsizetype> cuts;
    if (m_unit == Unit::utf16 || m_unit == Unit::codePoints) {
        // A cut in front of a low surrogate would split a pair and leave half a character, so that
        // position is left out.
        for (qsizetype i = 1; i <= insert.size(); ++i)
            if (i == insert.size() || !insert.at(i).isLowSurrogate())
                cuts.append(i);
    } else {
        cuts = graphemeEnds(insert);
    }
    // Longest candidate first, so the first one that fits is the answer; when none does, the
    // result is empty.
    for (qsizetype i = cuts.size() - 1; i >= 0; --i) {
        const QString part = insert.left(cuts.at(i));
        if (count(before + part + after) <= allowed)
            return part;
    }
    return {};
}

TextLimitValidator::TextLimitValidator(const TextLimit &limit, QObject *parent, Filter filter, Overflow overflow)
    : QValidator(parent), m_limit(limit), m_filter(std::move(filter)), m_overflow(overflow)
{
}

QValidator::State TextLimitValidator::validate(QString &input, int &pos) const
{
    // The filter takes both arguments by reference, so the count below sees the text it has
    // rewritten.
    if (m_filter && !m_filter(input, pos))
        return Invalid;
    if (m_limit.max() <= 0 || m_limit.count(input) <= m_limit.max())
        return Acceptable;
    if (m_overflow == Overflow::refuse)
        return Invalid;
    // The edit ends at the cursor: the text before it loses its end until the whole fits.
    // QLineEdit takes the changed text over.
    const int at = std::clamp(pos, 0, int(input.size()));
    // With a maximum of 5, "abcdefg" and the cursor at 4, the tail "efg" stays, "abcd" shrinks to
    // "ab", and the result is "abefg" with the cursor at 2.
    const QString after = input.mid(at);
    const QString kept = m_limit.fit(QString(), input.left(at), after, m_limit.max());
    // An empty result from fit does not mean success: the text behind the cursor may be over the
    // limit by itself, and then the edit is refused.
    if (m_limit.count(kept + after) > m_limit.max())
        return Invalid;
    input = kept + after;
    pos = int(kept.size());
    return Acceptable;
}

LimitedTextEdit::LimitedTextEdit(const TextLimit &limit, QWidget *parent) : QPlainTextEdit(parent), m_limit(limit)
{
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, &LimitedTextEdit::fitHeight);
}

void LimitedTextEdit::setLimit(const TextLimit &limit)
{
    m_limit = limit;
    Q_EMIT limitChanged();
}

// Keeps 1 <= m_minLines <= m_maxLines, which std::clamp in fitHeight depends on; a range of (3, 2)
// becomes (3, 3).
void LimitedTextEdit::setLineRange(int minLines, int maxLines)
{
    m_minLines = std::max(1, minLines);
    m_maxLines = std::max(m_minLines, maxLines);
    fitHeight();
}

void LimitedTextEdit::fitHeight()
{
    const int lines = std::clamp(int(document()->lineCount()), m_minLines, m_maxLines);
    const QMargins m = contentsMargins();
    const int frame = 2 * frameWidth() + m.top() + m.bottom() + int(2 * document()->documentMargin());
    setFixedHeight(lines * fontMetrics().lineSpacing() + frame);
}

// The input replaces the selection, so the selected text is in neither before nor after and its
// room is free again. With a maximum of 10 and 14 characters present, 3 of them selected, 14 are
// allowed and up to 3 can go in.
QString LimitedTextEdit::fitted(const QString &insert) const
{
    if (m_limit.max() <= 0)
        return insert;
    const QString text = toPlainText();
    const QTextCursor cursor = textCursor();
    const QString before = text.left(cursor.selectionStart());
    const QString after = text.mid(cursor.selectionEnd());
    // Text set by the program may already be longer: it may shrink but never grow.
    const int allowed = std::max(m_limit.max(), m_limit.count(text));
    return m_limit.fit(before, asPlain(insert), after, allowed);
}

void LimitedTextEdit::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    const bool inserts = !text.isEmpty() && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) &&
                         (text.at(0).isPrint() || text == u"\r" || text == u"\n" || text == u"\t");
    // Keys that insert nothing, such as arrows, deletion and Ctrl shortcuts, need no check here.
    // Pasting by shortcut still meets the limit in insertFromMimeData.
    if (!inserts || isReadOnly()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // This Tab moves the focus and adds no text, so a full field must not swallow it.
    if (text == u"\t" && tabChangesFocus()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    const QString fits = fitted(text);
    // Return arrives as "\r" but comes back from fitted as "\n" under a limit, so the comparison
    // needs the converted form.
    if (fits == asPlain(text)) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    event->accept();
    // Inserting an empty string would still delete the selection, so a key without room leaves the
    // text untouched.
    if (!fits.isEmpty())
        insertPlainText(fits);
}

void LimitedTextEdit::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    if (commit.isEmpty() || m_limit.max() <= 0) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    const QString fits = fitted(commit);
    if (fits == commit) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    // Only the commit string is shortened; the pre-edit text, its attributes and the replacement
    // range are carried over, so the composition goes on as the input method expects.
    QInputMethodEvent cut(event->preeditString(), event->attributes());
    cut.setCommitString(fits, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&cut);
    event->accept();
}

void LimitedTextEdit::insertFromMimeData(const QMimeData *source)
{
    if (!source || !source->hasText() || m_limit.max() <= 0) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    const QString fits = fitted(source->text());
    if (fits.isEmpty())
        return;
    // The replacement carries nothing but the fitted text, so the base class cannot pick the full
    // text from the source.
    QMimeData cut;
    cut.setText(fits);
    QPlainTextEdit::insertFromMimeData(&cut);
}

TextLimitCounter::TextLimitCounter(LimitedTextEdit *field, QWidget *parent)
    : KitText(QString(), textStyle(TextRole::bodySmall), parent), m_field(field)
{
    setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    setTextAlignment(Qt::AlignRight | Qt::AlignTop);
    if (field) {
        connect(field, &QPlainTextEdit::textChanged, this, &TextLimitCounter::refresh);
        // Changing the limit leaves the text alone and so sends no textChanged; the maximum shown
        // needs this signal.
        connect(field, &LimitedTextEdit::limitChanged, this, &TextLimitCounter::refresh);
    }
    refresh();
}

void TextLimitCounter::refresh()
{
    // The QPointer turns null when the field is destroyed before its counter.
    if (!m_field)
        return;
    setText(QString::number(m_field->count()) + u'/' + QString::number(m_field->limit().max()));
}

bool LimitedTextEdit::event(QEvent *event)
{
    // A framed field keeps its text as far from the rounded edge as a one-line field does.
    if (event->type() == QEvent::Polish && frameShape() == QFrame::StyledPanel)
        setViewportMargins(8, 0, 8, 0);
    return QPlainTextEdit::event(event);
}

void LimitedTextEdit::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    update();
}

void LimitedTextEdit::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    update();
}

} // namespace tovalia

#include "moc_text_limit.cpp"
