/*
 * Builds the preview column of the broadcast editor and redraws it from two separate inputs, the
 * audience estimate and the messages being edited. The constructor creates the fixed widgets once
 * and fills them with an empty estimate; later calls change texts, visibility and the avatar
 * stack. setEstimate and setChat may come in either order: each stores what it gets and ends in
 * redrawChat, because the chat needs the messages of the one and the sample name of the other. The
 * quota note is made outside, handed in, and replaced as a whole.
 */
#include "widgets/broadcast/broadcast_preview_card.h"

#include "theme/app_theme.h"
#include "core/formatters.h"
#include "theme/status_tone.h"
#include "theme/theme_manager.h"
#include "widgets/broadcast/broadcast_line_preview.h"
#include "widgets/common/app_card.h"
#include "widgets/common/callout.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/contact_avatar.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/spinner.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace tovalia {

namespace {

// A sample customer's avatar ringed in the estimate box's colour, so that overlapping ones part.
class RingedAvatar : public QWidget {
public:
    RingedAvatar(const Customer &c, QNetworkAccessManager *network, QWidget *parent) : QWidget(parent)
    {
        // The 32 px avatar sits 2 px in from each side of the 36 px widget, so the disc painted
        // behind it shows as a 2 px ring.
        setFixedSize(36, 36);
        avatar = new ContactAvatar(c.label(), c.pictureUrl, 16, network, this);
        avatar->setGeometry(2, 2, 32, 32);
    }
    ContactAvatar *avatar;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(currentTheme().tokens.subtleFill);
        p.drawEllipse(rect());
    }
};

// The estimate box in the soft surface colour.
class EstimateBox : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(currentTheme().tokens.subtleFill);
        p.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

} // namespace

QString BroadcastPreviewCard::sampleNameOf(const QList<Customer> &sample)
{
    return sample.isEmpty() ? BroadcastLinePreview::fixedSampleName() : sample.first().label();
}

// Names at most three customers, but whether " 等人" follows depends on the full count, not on the
// sample's size: a count of 12 with four samples gives three names and the suffix, an unknown
// count gives the names alone.
QString BroadcastPreviewCard::sampleLine(const std::optional<qint64> &count, const QList<Customer> &sample)
{
    const QString reach = tr("只會傳給已加好友、且綁定 LINE 的顧客");
    if (sample.isEmpty())
        return reach;
    QStringList names;
    for (int i = 0; i < sample.size() && i < 3; ++i)
        names << sample[i].label();
    QString line = names.join(u"、"_s);
    if (count.value_or(0) > 3)
        line += tr(" 等人");
    return line + u"・"_s + reach;
}

// The "…" is joined like a name, so 11 matches with ten or more samples end in "、…".
QString BroadcastPreviewCard::avatarsToolTip(const std::optional<qint64> &count, const QList<Customer> &sample)
{
    QStringList names;
    for (int i = 0; i < sample.size() && i < kMaxTooltipNames; ++i)
        names << sample[i].label();
    if (count.value_or(0) > kMaxTooltipNames)
        names << u"…"_s;
    return names.join(u"、"_s);
}

BroadcastPreviewCard::BroadcastPreviewCard(QNetworkAccessManager *network, QWidget *parent)
    : QWidget(parent), m_network(network)
{
    setObjectName(u"bc-preview"_s);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *box = new EstimateBox;
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(14, 12, 14, 12);
    boxRow->setSpacing(12);
    auto *numbers = new QVBoxLayout;
    numbers->setSpacing(2);
    numbers->addWidget(wrappedMutedKitText(tr("預計傳送")));
    auto *countRow = new QHBoxLayout;
    countRow->setSpacing(0);
    m_count = new KitText(u"—"_s, textStyle(TextRole::headlineMedium).withWeight(700));
    m_count->setObjectName(u"bc-preview-count"_s);
    countRow->addWidget(m_count, 0, Qt::AlignBottom);
    KitText *unit = mutedKitText(tr(" 人"), TextRole::bodyMedium);
    countRow->addWidget(unit, 0, Qt::AlignBottom);
    countRow->addStretch(1);
    numbers->addLayout(countRow);
    boxRow->addLayout(numbers, 1);
    m_avatars = new QWidget;
    m_avatars->setObjectName(u"bc-preview-avatars"_s);
    boxRow->addWidget(m_avatars, 0, Qt::AlignVCenter);
    column->addWidget(box);

    m_sampleLine = wrappedMutedKitText(QString());
    m_sampleLine->setMaxLines(2);
    m_sampleLine->setObjectName(u"bc-preview-sample"_s);
    column->addWidget(m_sampleLine);

    m_error = new Callout(QString(), StatusTone::danger);
    m_error->setIcon(lineIcon(Icon::error));
    m_error->hide();
    column->addWidget(m_error);

    auto *quotaBox = new QWidget;
    m_quotaHolder = new QVBoxLayout(quotaBox);
    m_quotaHolder->setContentsMargins(0, 0, 0, 0);
    column->addWidget(quotaBox);

    m_chat = new BroadcastLinePreview({}, QString(), sampleName());
    // The stretches 1 : 100 : 1 give the chat nearly the whole width until it reaches its maximum;
    // from then on the side stretches share the rest and keep it centred.
    m_chat->setMaximumWidth(kChatMaxWidth);
    auto *chatRow = new QHBoxLayout;
    chatRow->addStretch(1);
    chatRow->addWidget(m_chat, 100);
    chatRow->addStretch(1);
    column->addLayout(chatRow);

    m_personal = wrappedMutedKitText(QString());
    m_personal->setObjectName(u"bc-preview-personal"_s);
    m_personal->hide();
    column->addWidget(m_personal);

    m_card = new SectionCard(tr("預覽"), lineIcon(Icon::eye), body, QMargins(20, 16, 20, 20), false);
    m_card->setSubtitle(tr("顧客在 LINE 會看到的樣子"));
    m_card->setObjectName(u"bc-preview-card"_s);
    m_spinner = new SpinnerWidget(16, 2);
    m_spinner->setObjectName(u"bc-preview-spinner"_s);
    m_spinner->hide();
    m_card->setTrailing(m_spinner);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_card);
    // Must stay last: it writes to the count, spinner, error, avatars and chat, which all have to
    // exist by now.
    setEstimate({});
}

Callout *BroadcastPreviewCard::quotaHint() const { return m_quota.data(); }

// The search is recursive because each avatar sits inside its ring widget, not directly in the
// stack.
QList<ContactAvatar *> BroadcastPreviewCard::avatars() const
{
    return m_avatars->findChildren<ContactAvatar *>();
}

void BroadcastPreviewCard::setEstimate(const AudienceEstimate &estimate)
{
    // Compared before m_estimate is overwritten. The count matters as well as the sample, since
    // the avatars' tooltip depends on both.
    const bool sampleChanged = estimate.sample != m_estimate.sample || estimate.count != m_estimate.count;
    m_estimate = estimate;
    m_spinner->setVisible(estimate.loading);
    m_count->setText(estimate.count ? fmtInt(double(*estimate.count)) : u"—"_s);
    // Only a known count of zero turns red; an unknown count shows "—" in the normal colour.
    const bool none = estimate.count && *estimate.count == 0;
    m_count->setColorFn([none](const AppTheme &t) { return none ? t.scheme.error : t.scheme.onSurface; });
    m_sampleLine->setText(sampleLine(estimate.count, estimate.sample));
    m_error->setVisible(estimate.error.has_value());
    m_error->setMessage(estimate.error ? tr("無法計算人數：") + *estimate.error : QString());
    // The first call compares two empty estimates and finds no change, so the childless stack is
    // what makes it set the stack's size and hide it.
    if (sampleChanged || m_avatars->children().isEmpty())
        redrawAvatars();
    redrawChat();
}

void BroadcastPreviewCard::setChat(const QList<BroadcastMessage> &messages, const QString &shopName, bool personal)
{
    m_messages = messages;
    m_shopName = shopName;
    m_personalShown = personal;
    redrawChat();
}

// Each call needs a new note or null, because the one held so far is given up for deletion here.
// It is hidden at once and deleted from the event loop, so code still running in one of its
// handlers keeps a valid object.
void BroadcastPreviewCard::setQuotaHint(Callout *hint)
{
    if (m_quota) {
        m_quotaHolder->removeWidget(m_quota);
        m_quota->hide();
        m_quota->deleteLater();
    }
    m_quota = hint;
    if (hint)
        m_quotaHolder->addWidget(hint);
}

void BroadcastPreviewCard::redrawAvatars()
{
    // Only direct children are listed: deleting a ring also deletes the avatar inside it, and a
    // recursive list would delete that avatar a second time.
    qDeleteAll(m_avatars->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    const int n = std::min<int>(kMaxAvatars, int(m_estimate.sample.size()));
    m_avatars->setVisible(n > 0);
    // Each avatar starts 26 px after the one before and is 36 px wide, so neighbours overlap by 10
    // px; three of them need 2 × 26 + 36 = 88 px.
    m_avatars->setFixedSize(n > 0 ? (n - 1) * kAvatarStep + 36 : 0, 36);
    for (int i = 0; i < n; ++i) {
        auto *ringed = new RingedAvatar(m_estimate.sample[i], m_network, m_avatars);
        ringed->move(i * kAvatarStep, 0);
        // A child added to a parent that is already visible stays hidden until it is shown.
        ringed->show();
    }
    m_avatars->setToolTip(n > 0 ? plainToolTip(avatarsToolTip(m_estimate.count, m_estimate.sample)) : QString());
}

void BroadcastPreviewCard::redrawChat()
{
    const QString name = sampleName();
    m_chat->setInputs(m_messages, m_shopName, name);
    m_personal->setVisible(m_personalShown);
    m_personal->setText(tr("預覽以「") + name + tr("」代入 {顧客名}"));
}

} // namespace tovalia

#include "moc_broadcast_preview_card.cpp"
