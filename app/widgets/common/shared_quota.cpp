/*
 * Makes a quota controller reachable from a whole area of widgets, and shows a quota as a tinted
 * note. SharedQuotaScope stores the controller as a dynamic property on the area, and a widget
 * inside it finds the controller by searching upward, so it need not be passed down through
 * constructors. SharedQuotaNote does not use that lookup: it builds its lines from the SharedQuota
 * it is given.
 */
#include "widgets/common/shared_quota.h"

#include "theme/app_style.h"
#include "theme/theme_manager.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariant>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

constexpr char kQuotaProperty[] = "tovaliaSharedQuota";

} // namespace

void SharedQuotaScope::install(QWidget *area, SharedQuotaController *controller)
{
    // Only a plain pointer is stored, so the area does not own the controller, which must live for
    // as long as it can be looked up. The type has to stay QObject *, as of() reads it back as
    // that.
    area->setProperty(kQuotaProperty, QVariant::fromValue<QObject *>(controller));
}

SharedQuotaController *SharedQuotaScope::of(const QWidget *widget)
{
    // The widget itself is asked first, and the nearest property wins. The climb ends with the
    // window, so a dialog does not find the controller of the area it was opened from.
    for (const QWidget *w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        const QVariant v = w->property(kQuotaProperty);
        // A property holding a null controller is still valid, so it ends the search with null
        // instead of letting an outer area answer.
        if (v.isValid())
            return qobject_cast<SharedQuotaController *>(v.value<QObject *>());
    }
    return nullptr;
}

// ---- SharedQuotaNote

SharedQuotaNote::SharedQuotaNote(const SharedQuota &quota, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"sharedQuotaNote"_s);
    const auto ai = [] { return currentTokens().groupColor(u"ai"_s).solid; };
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(new KitIconView(lineIcon(Icon::people), 18, ai), 0, Qt::AlignTop);
    auto *col = new QVBoxLayout;
    col->setSpacing(4);
    m_summary = new KitText(quota.summary(), textStyle(TextRole::bodySmall).withWeight(600));
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);
    m_summary->setToolTip(plainToolTip(quota.othersText()));
    col->addWidget(m_summary);
    auto *note = new KitText(tr("同一個 Cloudflare 帳號的官方帳號共用每天 10,000 Neurons 免費額度；用完時 AI 會依『AI 使用順序』改用下一個模型。"),
                             textStyle(TextRole::bodySmall));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    col->addWidget(note);
    if (quota.partial()) {
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(new KitIconView(lineIcon(Icon::info), 14, [] { return currentTokens().warning; }));
        m_partial = new KitText(tr("部分官方帳號的用量無法取得"), textStyle(TextRole::bodySmall));
        m_partial->setWordWrap(true);
        m_partial->setColorFn([](const AppTheme &t) { return t.tokens.warning; });
        line->addWidget(m_partial, 1);
        col->addLayout(line);
    }
    row->addLayout(col, 1);
}

void SharedQuotaNote::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(currentTokens().groupColor(u"ai"_s).tint);
    p.drawRoundedRect(QRectF(rect()), 10, 10);
}

} // namespace tovalia

#include "moc_shared_quota.cpp"
