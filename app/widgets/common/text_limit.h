// Length limits of text inputs. A limit restricts what the user types, pastes, drops or commits
// through an input method; pre-edit text passes untouched, and text the program sets is never
// cut. One TextLimit serves both the field and its counter, so they always count alike.
#pragma once

#include "widgets/common/kit_text.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QValidator>

#include <functional>

namespace tovalia {

// Counts user-perceived characters (a combined emoji or a letter with its marks is one).
int graphemeCount(const QString &text);
// The first `count` user-perceived characters of `text`.
QString graphemeLeft(const QString &text, int count);


class TextLimit {
public:
    enum class Unit { graphemes, utf16, codePoints };

    explicit TextLimit(int max = 0, Unit unit = Unit::graphemes) : m_max(max), m_unit(unit) {}

    int max() const { return m_max; }
    Unit unit() const { return m_unit; }
    // The length of `text` in this limit's unit (user-perceived characters by default).
    int count(const QString &text) const;
    // The longest start of `insert`, cut between characters, for which before + insert + after
    // counts no more than `allowed`.
    QString fit(const QString &before, const QString &insert, const QString &after, int allowed) const;

private:
    int m_max;
    Unit m_unit;
};

// The limit of a one-line field (QLineEdit::setValidator): typing, pasting and dropping stop at
// the limit. By default an input that does not fit is refused whole (a paste too long leaves the
// field as it was), and text the program sets is never cut: while it is over the limit, QLineEdit
// lets edits pass until the text is back within it. With `Overflow::cut` the input is kept up to
// the limit instead: what was typed, pasted or committed by an input method is cut back where it
// ends (at the cursor), so a long paste leaves the field full; text the program sets is cut too.
// Pre-edit text of an input method is not part of the field's text and is never counted. An
// optional filter runs first: it may rewrite the input (dropping characters, moving `pos` with
// them) and returns false to refuse it outright.
class TextLimitValidator : public QValidator {
    Q_OBJECT
public:
    using Filter = std::function<bool(QString &input, int &pos)>;
    enum class Overflow { refuse, cut };

    explicit TextLimitValidator(const TextLimit &limit, QObject *parent = nullptr, Filter filter = {},
                                Overflow overflow = Overflow::refuse);

    const TextLimit &limit() const { return m_limit; }
    Overflow overflow() const { return m_overflow; }
    State validate(QString &input, int &pos) const override;

private:
    TextLimit m_limit;
    Filter m_filter;
    Overflow m_overflow;
};

// A multi-line plain-text field that refuses input beyond its limit. Text already longer than
// the limit (set by the program) stays; the user may shorten it but not lengthen it.
class LimitedTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit LimitedTextEdit(const TextLimit &limit, QWidget *parent = nullptr);

    const TextLimit &limit() const { return m_limit; }
    // A new limit for what is typed from now on; the text stays as it is.
    void setLimit(const TextLimit &limit);
    int count() const { return m_limit.count(toPlainText()); }
    // Shows at least `minLines` and at most `maxLines` lines, growing with the text.
    void setLineRange(int minLines, int maxLines);

Q_SIGNALS:
    void limitChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    // The rounded frame shows focus: it is drawn again when focus comes and goes.
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    // What of `insert` fits in place of the selection.
    QString fitted(const QString &insert) const;
    void fitHeight();

    TextLimit m_limit;
    int m_minLines = 1;
    int m_maxLines = 1;
};

// "count/max" under a limited field.
class TextLimitCounter : public KitText {
    Q_OBJECT
public:
    explicit TextLimitCounter(LimitedTextEdit *field, QWidget *parent = nullptr);

private:
    void refresh();
    QPointer<LimitedTextEdit> m_field;
};

} // namespace tovalia
