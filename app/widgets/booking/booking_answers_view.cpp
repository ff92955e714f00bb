/*
 * Builds its whole content once, in the constructor: a padded column with one row per answer, a
 * fixed-width label beside a wrapping value, or a single muted notice for an empty list. The class
 * stores nothing of the list, so showing other answers takes a new view.
 */
#include "widgets/booking/booking_answers_view.h"

#include "theme/theme_manager.h"
#include "widgets/common/kit_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

class RowDivider final : public QWidget {
public:
    RowDivider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), currentTokens().border);
    }
};

} // namespace

BookingAnswersView::BookingAnswersView(const QList<BookingFieldAnswer> &answers, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 4, 14, 4);
    column->setSpacing(0);
    if (answers.isEmpty()) {
        auto *none = new KitText(tr("沒有填寫資料"), textStyle(TextRole::bodyMedium));
        none->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
        none->setContentsMargins(0, 10, 0, 10);
        column->addWidget(none);
        return;
    }
    for (int i = 0; i < answers.size(); ++i) {
        // The divider goes before each row except the first, so three answers get two dividers and
        // none hangs at either end.
        if (i > 0)
            column->addWidget(new RowDivider);
        auto *row = new QWidget;
        row->setObjectName(u"answer-"_s + answers[i].key);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 10, 0, 10);
        h->setSpacing(12);
        auto *label = new KitText(answers[i].label, textStyle(TextRole::bodyMedium));
        // Plain text shows characters such as < and & as they are instead of reading them as
        // markup; the value below is set the same way.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setFixedWidth(kLabelWidth);
        label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
        auto *value = new KitText(answers[i].valueText, textStyle(TextRole::bodyMedium).withWeight(500));
        value->setTextFormat(Qt::PlainText);
        value->setWordWrap(true);
        value->setSelectable(true);
        h->addWidget(label, 0, Qt::AlignTop);
        // Stretch 1 against the label's 0 hands the value all the width the label leaves.
        h->addWidget(value, 1);
        column->addWidget(row);
    }
}

} // namespace tovalia

#include "moc_booking_answers_view.cpp"
