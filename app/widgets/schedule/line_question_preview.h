// The booking conversation in LINE as the customer meets it: the name and phone questions, each
// custom question with its quick replies and a sample answer, and the confirmation card. It keeps
// nothing of its own and redraws from its inputs; the phrasing lives in
// models/booking/booking_form_logic.
#pragma once

#include "models/booking/booking_models.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QVBoxLayout;

namespace tovalia {

class LineQuestionPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCardWidth = 240;
    static constexpr int kCaptionWidth = 72;
    static constexpr int kBubbleClearance = 48;

    LineQuestionPreview(const QList<BookingFormField> &questions, const QString &serviceName,
                        const QString &accountName, QWidget *parent = nullptr);

    void setInputs(const QList<BookingFormField> &questions, const QString &serviceName, const QString &accountName);

    // The header's name: the account name, or "你的官方帳號".
    static QString headerName(const QString &accountName);

    // What the chat shows, for tests: the bubbles in order, each "bot: " or "me: " and its text;
    // the quick-reply pills in order; the card's rows as "caption|value"; the note under the card.
    QStringList bubbles() const;
    QStringList quickReplies() const;
    QStringList cardRows() const;
    QString note() const;
    QString shownHeader() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void addBubble(const QString &text, bool bot);
    void addQuickReplies(const QStringList &replies);
    QWidget *confirmCard();

    QList<BookingFormField> m_questions;
    QString m_serviceName;
    QString m_accountName;
    QWidget *m_bar = nullptr;
    QWidget *m_chat = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QStringList m_bubbles;
    QStringList m_replies;
    QStringList m_cardRows;
    QString m_note;
    bool m_dark = false;
};

} // namespace tovalia
