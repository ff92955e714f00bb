// The service editor's own sections (basic data, booking mode with the resource picker, slot
// rules, booking-form questions, schedule, preview), the custom interval dialog and the picture
// thumbnail. Each section is built once; what changes with the state is updated in place, and
// the parts whose shape changes sit in slots that are made afresh when what they show differs.
#include "widgets/catalogue/booking_service_editor.h"

#include "core/task_util.h"
#include "models/booking/booking_format.h"
#include "models/booking/booking_store.h"
#include "models/catalogue/service_extras.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/booking/booking_answers_editor.h"
#include "widgets/booking/booking_form_kit.h"
#include "widgets/catalogue/booking_editor_page.h"
#include "widgets/catalogue/booking_service_preview.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/booking/date_range_dialog.h"
#include "widgets/catalogue/resource_editor_page.h"
#include "widgets/schedule/schedule_editor.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/picture_cache.h"
#include "widgets/common/segmented_control.h"
#include "widgets/common/spinner.h"
#include "widgets/common/text_limit.h"
#include "widgets/common/toggle_switch.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// The three pairs in these sections (gap before and after, price and its note, notice and days)
// are given the same value, so that they respond alike to the page's width.
constexpr int kPairBreakpoint = 460;
// Compared with the width of the booking-mode body in syncModeLabels: 519 gives the short segment
// labels, 520 the full ones.
constexpr int kModeNarrowBelow = 520;

// The order of the groups in the resource picker. A type left out of this list would get no group,
// so its resources would have no chip although the "已選" count would still include them.
const QList<ResourceType> &typeOrder()
{
    static const QList<ResourceType> order{ResourceType::staff, ResourceType::room, ResourceType::seat,
                                           ResourceType::equipment, ResourceType::other};
    return order;
}

// The position in this list is the segment's index in the mode control: buildMode makes the
// segments from it and turns a chosen index back into a mode with it. syncModeLabels writes its
// three labels out in the same order, so a change here needs the same change there.
const QList<ResourceMode> &modeOrder()
{
    static const QList<ResourceMode> order{ResourceMode::none, ResourceMode::autoAssign, ResourceMode::choose};
    return order;
}

// Links the segments of the approval control with the modes in both directions: buildRules reads a
// mode by its index, syncRules finds the index of the state's mode.
const QList<ApprovalMode> &approvalOrder()
{
    static const QList<ApprovalMode> order{ApprovalMode::byDefault, ApprovalMode::autoConfirm, ApprovalMode::manual};
    return order;
}

// The colour is given as a function of the theme, not as a fixed value, so no colour of one
// particular theme is stored here.
KitText *mutedText(const QString &text, QWidget *parent)
{
    auto *label = new KitText(text, textStyle(TextRole::bodySmall), parent);
    label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    return label;
}

KitText *errorText(const QString &text, QWidget *parent)
{
    auto *label = new KitText(text, textStyle(TextRole::bodySmall), parent);
    label->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    return label;
}

// Installs the layout on `owner`, which therefore must not have one yet. The margins are set to
// zero because Qt would otherwise add the style's own around each nested column and the blocks
// would no longer line up.
QVBoxLayout *column(QWidget *owner, int spacing)
{
    auto *v = new QVBoxLayout(owner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(spacing);
    return v;
}

// A bold sub-heading and a thin line filling the rest of its row.
class SubHead final : public QWidget {
public:
    SubHead(const QString &text, QWidget *parent) : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 6, 0, 0);
        row->setSpacing(10);
        row->addWidget(new KitText(text, textStyle(TextRole::titleSmall).withWeight(700), this));
        m_line = new QWidget(this);
        m_line->setFixedHeight(1);
        row->addWidget(m_line, 1, Qt::AlignVCenter);
    }

protected:
    // m_line draws nothing itself. It takes the stretch that the heading leaves in the row, and
    // its geometry after layout tells where the line belongs, so the line follows a resize without
    // any calculation here.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(m_line->geometry(), currentTheme().tokens.border);
    }

private:
    QWidget *m_line;
};

// A setting with its title and explanation at the left and its switch at the right.
QWidget *switchRow(const QString &title, ToggleSwitch *&toggle, KitText *&subtitle, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 4, 0, 0);
    h->setSpacing(12);
    auto *texts = new QWidget(row);
    QVBoxLayout *v = column(texts, 2);
    v->addWidget(new KitText(title, textStyle(TextRole::titleSmall), texts));
    subtitle = mutedText(QString(), texts);
    v->addWidget(subtitle);
    h->addWidget(texts, 1);
    toggle = new ToggleSwitch(title, row);
    h->addWidget(toggle, 0, Qt::AlignTop);
    return row;
}

// A heading with an explanation that follows the state.
QWidget *heading(const QString &title, KitText *&help, QWidget *parent)
{
    // `help` is handed back empty. syncRules writes its text, since the three explanations made
    // with this depend on the service's duration or on the shop's settings.
    auto *box = new QWidget(parent);
    QVBoxLayout *v = column(box, 2);
    v->setContentsMargins(0, 0, 0, 8);
    v->addWidget(new KitText(title, textStyle(TextRole::titleSmall), box));
    help = new KitText(QString(), textStyle(TextRole::bodyMedium), box);
    help->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    v->addWidget(help);
    return box;
}

// The pixmap has 20 × 20 device pixels at a ratio of 2, which is 10 × 10 in painting units, so the
// 10-unit circle fills it. The ratio has to be set before the painter is opened, and the fill is
// needed because a new pixmap's content is undefined.
QPixmap dotPixmap(const QColor &color)
{
    QPixmap pixmap(QSize(20, 20));
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(0, 0, 10, 10));
    return pixmap;
}

// Takes the ASCII digits 0 to 9 and drops the rest, including full-width digits such as "５", which
// QChar::isDigit would accept.
QString digitsOnly(const QString &text)
{
    QString out;
    for (QChar c : text)
        if (c >= u'0' && c <= u'9')
            out += c;
    return out;
}

// Typing and pasting keep only the digits, at most `max` of them.
QValidator *digitsValidator(int max, QObject *parent)
{
    return new TextLimitValidator(TextLimit(max, TextLimit::Unit::codePoints), parent, [](QString &input, int &pos) {
        const QString kept = digitsOnly(input);
        if (kept != input) {
            // Keeps the cursor behind the digits it stood behind: "12a3" with the cursor at 3
            // becomes "123" with the cursor at 2. This has to be worked out before `input` is
            // replaced, because it reads the old text to the left of the cursor.
            pos = int(std::min(digitsOnly(input.left(pos)).size(), kept.size()));
            input = kept;
        }
        return true;
    });
}

QString scheduleErrorText(const std::exception_ptr &error) { return bookingErrorText(error); }

} // namespace

// ---- ServiceEditorSlot

ServiceEditorSlot::ServiceEditorSlot(QWidget *parent) : QWidget(parent), m_layout(column(this, 0)) { hide(); }

// `key` has to cover whatever `make` reads from the state, including whether editing is allowed. A
// value missing from the key would leave the old child on screen after that value changed. `make`
// runs inside this call or not at all, so callers may capture their locals by reference in it.
void ServiceEditorSlot::show(const QString &key, const std::function<QWidget *()> &make)
{
    // m_key starts as an empty string, which is also a valid key (the preview uses it for "nothing
    // to show"). m_keyed tells the first call apart from a repeat, so that the first one runs
    // `make` whatever its key is.
    if (m_keyed && key == m_key)
        return;
    m_keyed = true;
    m_key = key;
    if (m_child) {
        // Possibly the sender of the signal that brought this change: it goes once that is over.
        m_child->hide();
        // Leaving the slot now also takes the old child out of the layout, so it doesn't share the
        // space with its successor while it waits for its deletion.
        m_child->setParent(nullptr);
        m_child->deleteLater();
    }
    // `make` may build its widget without a parent: adding it to the layout makes this slot its
    // parent and owner. For a null result the slot is hidden, so that it takes neither room nor
    // spacing in the column around it.
    m_child = make();
    if (m_child)
        m_layout->addWidget(m_child);
    setVisible(m_child != nullptr);
}

// ---- ServicePictureThumb

ServicePictureThumb::ServicePictureThumb(PictureCache *pictures, QWidget *parent)
    : QWidget(parent), m_pictures(pictures)
{
    setFixedSize(kWidth, kHeight);
    setAccessibleName(tr("圖片預覽"));
    m_spinner = new SpinnerWidget(18, 2, {}, this);
    // Centres the spinner once, at (51, 31) for the 120 × 80 box. The widget has a fixed size, so
    // no resize has to move it.
    m_spinner->move((kWidth - 18) / 2, (kHeight - 18) / 2);
    m_spinner->hide();
    // The cache reports addresses that other widgets may have asked for, so those that differ from
    // the shown one are passed over. The outcome in the signal is ignored, because refresh() asks
    // the cache again and derives the state from its answer.
    if (m_pictures)
        connect(m_pictures, &PictureCache::settled, this, [this](const QString &address, bool) {
            if (address == m_address)
                refresh();
        });
}

// An address that listPictureAllowed turns down is stored as empty and shown like no address, not
// as a failure. The trimmed text is what gets stored, which is also what the settled signal is
// compared with.
void ServicePictureThumb::setAddress(const QString &address)
{
    const QString trimmed = address.trimmed();
    const QString next = listPictureAllowed(trimmed) ? trimmed : QString();
    // syncBasic calls this at each sync, so an unchanged address must cost nothing. This also
    // means that a failed picture is not asked for again while its address stays the same. The
    // state is `none` only for an empty address, where going on is harmless.
    if (next == m_address && m_state != State::none)
        return;
    m_address = next;
    refresh();
}

void ServicePictureThumb::refresh()
{
    // Derives the state from the cache on each call: a picture in hand means loaded, otherwise a
    // running fetch means loading, otherwise failed. Without a cache a non-empty address therefore
    // ends as failed. The old picture is dropped first, so it can't stay behind under a new
    // address.
    State state = State::none;
    m_picture = QImage();
    if (!m_address.isEmpty()) {
        const qreal dpr = std::max<qreal>(1, devicePixelRatioF());
        // The box is given in device pixels so that the picture stays sharp on dense screens: a
        // ratio of 1.5 asks for 180 × 120. Ratios below 1 count as 1.
        const QSize box(int(std::lround(kWidth * dpr)), int(std::lround(kHeight * dpr)));
        m_picture = m_pictures ? m_pictures->picture(m_address, box) : QImage();
        if (!m_picture.isNull())
            state = State::loaded;
        else if (m_pictures && m_pictures->fetching(m_address))
            state = State::loading;
        else
            state = State::failed;
    }
    m_state = state;
    m_spinner->setVisible(state == State::loading);
    update();
}

void ServicePictureThumb::paintEvent(QPaintEvent *)
{
    const AppTheme &t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the centre of the one-pixel border on pixel centres and keeps the
    // whole line inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 8, 8);
    p.fillPath(path, t.tokens.subtleFill);
    if (m_state == State::loaded) {
        // The clip rounds the picture's corners. It is undone by restore(), since it would
        // otherwise also cut off the outer half of the border drawn at the end.
        p.save();
        p.setClipPath(path);
        p.drawImage(box, m_picture);
        p.restore();
    } else if (m_state == State::failed) {
        paintLineIcon(p, Icon::brokenLink, QRectF(width() / 2.0 - 11, 14, 22, 22), t.scheme.error);
        p.setPen(t.scheme.error);
        p.setFont(appFont(textStyle(TextRole::bodySmall)));
        p.drawText(QRectF(0, 42, width(), 22), Qt::AlignCenter, tr("無法載入"));
    } else if (m_state == State::none) {
        paintLineIcon(p, Icon::image, QRectF(width() / 2.0 - 14, height() / 2.0 - 14, 28, 28), t.scheme.onSurfaceVariant);
    }
    // The border comes last so that the picture does not cover it. In the loading state none of
    // the branches above applies: just the background and this border are painted, and the spinner
    // child draws itself on top.
    p.setPen(QPen(t.tokens.border, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// ---- ServiceIntervalDialog

ServiceIntervalDialog::ServiceIntervalDialog(qint64 interval, QWidget *parent)
    : AppDialog(tr("自訂時段間隔"), lineIcon(Icon::schedule), intervalBody(interval), parent)
{
    setGroupKey(u"bookings"_s);
    setMaxWidth(360);
    // The field is looked up by name because intervalBody runs while the base class is being
    // constructed, before m_field gets its initial null. A pointer stored there would be
    // overwritten, which is also why intervalBody is static. The name here and the one set there
    // must stay equal.
    m_field = findChild<QLineEdit *>(u"interval-field"_s);
    QPushButton *cancel = textButton(tr("取消"), this);
    m_confirm = filledButton(tr("確定"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &ServiceIntervalDialog::confirm);
    setActions({cancel, m_confirm});
}

// Returns the body without a parent, since the dialog it is meant for is still under construction;
// it is passed on to AppDialog.
QWidget *ServiceIntervalDialog::intervalBody(qint64 interval)
{
    auto *body = new QWidget;
    QVBoxLayout *v = column(body, 6);
    auto *label = new KitText(tr("間隔"), textStyle(TextRole::labelMedium).withWeight(600), body);
    v->addWidget(label);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *field = new QLineEdit(body);
    field->setObjectName(u"interval-field"_s);
    field->setAccessibleName(tr("間隔"));
    field->setValidator(digitsValidator(ServiceEditorLimits::kIntervalDigits, field));
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    field->setText(QString::number(interval));
    label->setBuddy(field);
    row->addWidget(field, 1);
    row->addWidget(new KitText(tr("分鐘"), textStyle(TextRole::bodyMedium), body), 0, Qt::AlignVCenter);
    v->addLayout(row);
    v->addWidget(mutedText(tr("5–240 分鐘"), body));
    return body;
}

void ServiceIntervalDialog::showEvent(QShowEvent *event)
{
    AppDialog::showEvent(event);
    // With the old number selected, the first digit typed replaces it instead of being added to
    // it.
    m_field->setFocus();
    m_field->selectAll();
}

void ServiceIntervalDialog::confirm()
{
    // customIntervalValue decides what counts as a usable number. The validator of the field
    // limits just the kind and number of characters, so an empty field or a number such as 3 can
    // still get here.
    const std::optional<qint64> minutes = customIntervalValue(m_field->text());
    if (!minutes)
        return;
    // `chosen` goes out before the dialog closes, so its receiver has stored the new interval by
    // the time the dialog's own closing signals are sent.
    Q_EMIT chosen(*minutes);
    accept();
}

// ---- The page's sections

QWidget *ServiceEditorPage::lineField(QLineEdit *&edit, KitText **error, const QString &label, const QString &help,
                                      const QString &hint, const QString &prefix, const QString &suffix,
                                      int maxLength, bool digits, const QString &text)
{
    // The block has no parent; the layout or pair the caller puts it in adopts it. `edit` is set
    // to the new field. `error` may be null for a field without a message line, as for the two
    // price fields, whose input is restricted by the validator alone.
    auto *block = new QWidget;
    QVBoxLayout *v = column(block, 4);
    auto *title = new KitText(label, textStyle(TextRole::labelMedium).withWeight(600), block);
    v->addWidget(title);
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    if (!prefix.isEmpty())
        line->addWidget(new KitText(prefix, textStyle(TextRole::bodyMedium), block), 0, Qt::AlignVCenter);
    edit = new QLineEdit(block);
    edit->setPlaceholderText(hint);
    edit->setAccessibleName(label);
    if (digits) {
        edit->setValidator(digitsValidator(maxLength, edit));
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
    } else {
        edit->setValidator(new TextLimitValidator(TextLimit(maxLength), edit));
    }
    // The text is set here, before the caller connects textChanged, so filling in the stored value
    // doesn't count as an edit by the user.
    edit->setText(text);
    title->setBuddy(edit);
    line->addWidget(edit, 1);
    if (!suffix.isEmpty())
        line->addWidget(new KitText(suffix, textStyle(TextRole::bodyMedium), block), 0, Qt::AlignVCenter);
    v->addLayout(line);
    // The message line starts empty and hidden. The sync functions set its text and its visibility
    // together, and fieldError depends on that visibility.
    if (error) {
        *error = errorText(QString(), block);
        (*error)->hide();
        v->addWidget(*error);
    }
    if (!help.isEmpty()) {
        KitText *helpText = mutedText(help, block);
        v->addWidget(helpText);
    }
    return block;
}

QString ServiceEditorPage::fieldError(QLineEdit *field) const
{
    // isHidden() asks whether the label itself was hidden. isVisible() would also be false while
    // the page or a section around it is not on screen, and messages would then be reported as
    // missing. A field without a message line gives an empty string.
    const KitText *label = field == m_name      ? m_nameError
                           : field == m_image   ? m_imageError
                           : field == m_notice  ? m_noticeError
                           : field == m_maxDays ? m_daysError
                                                : nullptr;
    return label && !label->isHidden() ? label->text() : QString();
}

QWidget *ServiceEditorPage::buildBasic()
{
    // The controls take their first values from m_state, and their edits go back through change().
    // The text fields are not written again by syncBasic, so typing doesn't lose its cursor
    // position or selection; code that changes one of these texts in the state by another way must
    // also set the field.
    auto *body = new QWidget;
    QVBoxLayout *v = column(body, 16);

    v->addWidget(lineField(m_name, &m_nameError, tr("服務名稱 *"), {}, tr("例如：剪髮、瑜珈體驗課、包廂 2 小時"), {}, {},
                           ServiceEditorLimits::kMaxName, false, m_state.name));
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString &text) {
        change([text](ServiceEditorState &s) { s.name = text; });
    });

    auto *descBlock = new QWidget(body);
    QVBoxLayout *dv = column(descBlock, 4);
    auto *descLabel = new KitText(tr("說明（選填）"), textStyle(TextRole::labelMedium).withWeight(600), descBlock);
    dv->addWidget(descLabel);
    m_desc = new LimitedTextEdit(TextLimit(ServiceEditorLimits::kMaxDescription), descBlock);
    m_desc->setAccessibleName(tr("說明（選填）"));
    m_desc->setPlaceholderText(tr("例如：含洗髮、造型"));
    m_desc->setPlainText(m_state.desc);
    m_desc->setLineRange(2, 4);
    // This signal carries no text, so it is read from the control, and it is copied into the edit
    // passed to change().
    connect(m_desc, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_desc->toPlainText();
        change([text](ServiceEditorState &s) { s.desc = text; });
    });
    dv->addWidget(m_desc);
    v->addWidget(descBlock);

    auto *pictureRow = new QWidget(body);
    auto *ph = new QHBoxLayout(pictureRow);
    ph->setContentsMargins(0, 0, 0, 0);
    ph->setSpacing(12);
    ph->addWidget(lineField(m_image, &m_imageError, tr("圖片網址（選填）"),
                            tr("顯示在 LINE 服務卡片上；建議橫式、https 開頭的圖片連結"), tr("https://…"), {}, {}, 1000,
                            false, m_state.image),
                  1);
    m_image->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    connect(m_image, &QLineEdit::textChanged, this, [this](const QString &text) {
        change([text](ServiceEditorState &s) { s.image = text; });
    });
    // m_pictures has to be set before this section is built. The thumbnail keeps the pointer it
    // gets here, and without a cache it would show each permitted address as failed.
    m_thumb = new ServicePictureThumb(m_pictures, pictureRow);
    ph->addWidget(m_thumb, 0, Qt::AlignTop);
    v->addWidget(pictureRow);

    v->addWidget(new SubHead(tr("時間與間隔"), body));
    m_variantHint = new ServiceEditorSlot(body);
    v->addWidget(m_variantHint);
    m_durationSlot = new ServiceEditorSlot(body);
    v->addWidget(m_durationSlot);
    m_beforeSlot = new ServiceEditorSlot;
    m_afterSlot = new ServiceEditorSlot;
    v->addWidget(new BookingPair(m_beforeSlot, m_afterSlot, kPairBreakpoint, body));

    auto *gapBox = new BookingEditorTintBox(body);
    QVBoxLayout *gv = column(gapBox, 10);
    gv->setContentsMargins(14, 12, 14, 12);
    m_gapBarSlot = new ServiceEditorSlot(gapBox);
    gv->addWidget(m_gapBarSlot);
    m_gapText = new KitText(QString(), textStyle(TextRole::bodySmall), gapBox);
    m_gapText->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    gv->addWidget(m_gapText);
    v->addWidget(gapBox);

    v->addWidget(new SubHead(tr("價格與狀態"), body));
    QWidget *price = lineField(m_price, nullptr, tr("價格"), tr("填 0 表示不顯示價格"), tr("0"), tr("NT$ "), {},
                               ServiceEditorLimits::kPriceDigits, true, m_state.price);
    // The price stays text in the state, so a cleared field can be told apart from a typed 0 while
    // the user is editing.
    connect(m_price, &QLineEdit::textChanged, this, [this](const QString &text) {
        change([text](ServiceEditorState &s) { s.price = text; });
    });
    QWidget *note = lineField(m_priceNote, nullptr, tr("價格說明（選填）"), tr("顯示在價格後面"), tr("例如：起、每人、含材料費"),
                              {}, {}, ServiceEditorLimits::kMaxPriceNote, false, m_state.priceNote);
    connect(m_priceNote, &QLineEdit::textChanged, this, [this](const QString &text) {
        change([text](ServiceEditorState &s) { s.priceNote = text; });
    });
    v->addWidget(new BookingPair(price, note, kPairBreakpoint, body));

    KitText *activeSubtitle = nullptr;
    v->addWidget(switchRow(tr("開放預約"), m_activeSwitch, activeSubtitle, body));
    activeSubtitle->setText(tr("關閉後顧客在 LINE 內看不到這項服務，已成立的預約不受影響"));
    connect(m_activeSwitch, &ToggleSwitch::toggled, this, [this](bool on) {
        change([on](ServiceEditorState &s) { s.active = on; });
    });

    return new BookingFormSection(tr("基本資料"), {body}, tr("顧客在 LINE 的服務卡片上會看到名稱、圖片、時長、價格與說明。"),
                                  lineIcon(Icon::info));
}

void ServiceEditorPage::syncBasic()
{
    const bool editable = !m_ctl->isSaving();
    const ServiceEditorState &s = m_state;
    for (QWidget *w : {static_cast<QWidget *>(m_name), static_cast<QWidget *>(m_desc), static_cast<QWidget *>(m_image),
                       static_cast<QWidget *>(m_price), static_cast<QWidget *>(m_priceNote),
                       static_cast<QWidget *>(m_activeSwitch)})
        w->setEnabled(editable);

    // Messages wait until the controller's checked() is true, so a new, still empty service
    // doesn't open with complaints. From then on each sync works them out again from the current
    // text, and a message goes away once its field is right.
    const std::optional<QString> nameProblem = m_ctl->checked() ? serviceNameProblem(s.name) : std::nullopt;
    m_nameError->setText(nameProblem.value_or(QString()));
    m_nameError->setVisible(nameProblem.has_value());
    const std::optional<QString> imageProblem = m_ctl->checked() ? servicePictureProblem(s.image) : std::nullopt;
    m_imageError->setText(imageProblem.value_or(QString()));
    m_imageError->setVisible(imageProblem.has_value());
    m_thumb->setAddress(s.image);

    // Without a store the count is 0, as it is for a service without variants, and the slot stays
    // hidden. The number is also the slot's key, so the hint is made anew just when the count in
    // its text changes.
    const int rows = m_store && m_store->v9() ? m_extras->rowCount() : 0;
    m_variantHint->show(QString::number(rows), [rows]() -> QWidget * {
        if (rows == 0)
            return nullptr;
        return new BookingHint(tr("已設定 ") + QString::number(rows)
                                   + tr(" 個方案：顧客預約時以方案的時長與價格為準，下方的服務時間與價格只在沒有方案時使用。"),
                               lineIcon(Icon::info));
    });

    // The flag belongs to the key because a stepper gets its callback when it is made: starting or
    // ending a save has to replace it. It is the last character, so a duration of 60 gives "601"
    // while editing and "600" while saving, and no two pairs of value and flag share a key.
    const QString on = editable ? u"1"_s : u"0"_s;
    QPointer<ServiceEditorPage> self(this);
    // Builds one of the three minute steppers; the member pointer names the state field it writes.
    // While a save is running the callback stays empty, so the stepper has no way to change the
    // state. The callback outlives this function, hence it captures the guarded page pointer by
    // value.
    const auto minutes = [self, editable](const QString &label, qint64 value, int min, int max, const QString &help,
                                          qint64 ServiceEditorState::*field) -> QWidget * {
        std::function<void(int)> onChanged;
        if (editable)
            onChanged = [self, field](int n) {
                if (self)
                    self->change([field, n](ServiceEditorState &st) { st.*field = n; });
            };
        return new BookingMinuteStepper(label, int(value), min, max, onChanged, tr("無"), help);
    };
    // A step changes the value and with it the key, so the next sync replaces the stepper whose
    // callback may still be running. The deferred deletion in ServiceEditorSlot::show is what
    // makes this possible.
    m_durationSlot->show(QString::number(s.duration) + on, [&] {
        return minutes(tr("服務時間"), s.duration, int(ServiceEditorLimits::kMinDuration),
                       int(ServiceEditorLimits::kMaxDuration), tr("顧客實際接受服務的時間"), &ServiceEditorState::duration);
    });
    m_beforeSlot->show(QString::number(s.before) + on, [&] {
        return minutes(tr("預約前間隔"), s.before, 0, int(ServiceEditorLimits::kMaxBuffer), {}, &ServiceEditorState::before);
    });
    m_afterSlot->show(QString::number(s.after) + on, [&] {
        return minutes(tr("預約後間隔"), s.after, 0, int(ServiceEditorLimits::kMaxBuffer), {}, &ServiceEditorState::after);
    });
    // The slashes keep the three numbers apart: without them a gap of 1 with a duration of 15 and
    // a gap of 11 with a duration of 5 would both begin with "115", and the bar could stay as it
    // was.
    m_gapBarSlot->show(u"%1/%2/%3"_s.arg(s.before).arg(s.duration).arg(s.after),
                       [&] { return new ServiceGapBar(s.before, s.duration, s.after); });
    m_gapText->setText(gapBoxText(s.interval, s.duration, s.before, s.after));
    // Set just when it differs, because a change of the switch can send toggled, whose handler
    // calls change() again.
    if (m_activeSwitch->isChecked() != s.active)
        m_activeSwitch->setChecked(s.active);
}

QWidget *ServiceEditorPage::buildMode()
{
    auto *body = new QWidget;
    QVBoxLayout *v = column(body, 14);
    QList<SegmentedControl::Segment> segments;
    for (ResourceMode mode : modeOrder())
        segments << SegmentedControl::Segment{labelOf(mode), {}};
    m_modeControl = new SegmentedControl(segments, body);
    m_modeControl->setCurrentIndex(int(modeOrder().indexOf(m_state.mode)));
    connect(m_modeControl, &SegmentedControl::chosen, this, [this](int index) {
        // The index comes from the segments, which were made from the same list. An index outside
        // it falls back to direct booking.
        const ResourceMode mode = modeOrder().value(index, ResourceMode::none);
        change([mode](ServiceEditorState &s) { s.mode = mode; });
    });
    v->addWidget(m_modeControl, 0, Qt::AlignLeft);
    m_modeHint = mutedText(QString(), body);
    m_modeHint->setTextStyle(textStyle(TextRole::bodyMedium));
    v->addWidget(m_modeHint);
    m_modeBody = new ServiceEditorSlot(body);
    v->addWidget(m_modeBody);
    // The labels depend on the width of this body, not on that of the window, so its resize events
    // are what eventFilter waits for.
    body->installEventFilter(this);
    m_modeWidthWatch = body;
    return new BookingFormSection(tr("預約方式"), {body}, tr("決定顧客「約的是什麼」。"), lineIcon(Icon::people));
}

void ServiceEditorPage::syncModeLabels()
{
    // Without a watched body the full labels are used. The third label has no short form and stays
    // the same at any width; the first two change together.
    const bool narrow = m_modeWidthWatch && m_modeWidthWatch->width() < kModeNarrowBelow;
    const QStringList labels{narrow ? tr("直接預約") : labelOf(ResourceMode::none),
                             narrow ? tr("自動安排") : labelOf(ResourceMode::autoAssign), labelOf(ResourceMode::choose)};
    for (int i = 0; i < labels.size(); ++i) {
        QAbstractButton *segment = m_modeControl->segment(i);
        // New text changes the control's size hint and can lead to another layout pass and another
        // resize event, which comes back here. The comparison ends that round, since the second
        // pass finds the labels already in place.
        if (segment && segment->text() != labels[i]) {
            segment->setText(labels[i]);
            segment->updateGeometry();
        }
    }
}

bool ServiceEditorPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_modeWidthWatch && event->type() == QEvent::Resize)
        syncModeLabels();
    // The resize is only observed. Passing on the base result, and not true, lets the body still
    // handle the event and lay out its children.
    return QWidget::eventFilter(watched, event);
}

// Draws the mode's hint and picks the content below it: the capacity stepper for direct booking,
// the resource picker for the other two modes. Both share one slot, so changing between them
// replaces the child.
void ServiceEditorPage::syncMode()
{
    const bool editable = !m_ctl->isSaving();
    m_modeControl->setEnabled(editable);
    m_modeControl->setCurrentIndex(int(modeOrder().indexOf(m_state.mode)));
    syncModeLabels();
    switch (m_state.mode) {
    case ResourceMode::none:
        m_modeHint->setText(tr("顧客直接預約這項服務本身，不分人員或場地。適合團體課程、活動報名、一人店。每個時段可以有多個名額，"
                               "時段在下方「可預約時段」設定。"));
        break;
    case ResourceMode::autoAssign:
        m_modeHint->setText(
            tr("顧客只選服務與時間，系統從下面勾選的資源中自動安排有空的一個（例如任一位設計師、任一間包廂）。"));
        break;
    case ResourceMode::choose:
        m_modeHint->setText(tr("顧客先選擇資源（例如指定設計師、指定包廂），再選時間。也可以選「不指定」由系統安排。"));
        break;
    }

    // Lists what the slot's content is drawn from. The mode and the editing flag count in both
    // cases; after them comes the capacity alone for direct booking, so changes to the store's
    // resources don't rebuild the stepper there.
    QString key = u"%1|%2|"_s.arg(int(m_state.mode)).arg(int(editable));
    if (m_state.mode == ResourceMode::none) {
        key += QString::number(m_state.capacity);
    } else if (m_store) {
        // The chosen ids are a set without a dependable order. Sorting gives the same selection
        // the same key: 7 and 3 become "3,7," in whichever order they were picked. Otherwise the
        // picker could be rebuilt without a change.
        QList<qint64> chosen = m_state.resources.values();
        std::sort(chosen.begin(), chosen.end());
        for (qint64 id : chosen)
            key += QString::number(id) + u',';
        // The parts of a resource that its chip or its group shows: name, type, capacity, active
        // flag and colour. Renaming or recolouring one in the store thereby refreshes the picker
        // at the next sync. A chip that starts to show something more needs that value here too.
        for (const Resource &r : m_store->resources())
            if (r.id)
                key += u"%1:%2:%3:%4:%5:%6;"_s.arg(*r.id).arg(r.name).arg(int(r.type)).arg(r.capacity).arg(int(r.active)).arg(
                    resourceColor(r).name());
    }
    m_modeBody->show(key, [this, editable]() -> QWidget * {
        if (m_state.mode != ResourceMode::none)
            return buildResourcePicker();
        // The number also appears in the explanation beside the stepper, with wording of its own
        // for 1, so a new capacity has to give a new stepper; the key above sees to that.
        const qint64 n = m_state.capacity;
        std::function<void(int)> onChanged;
        if (editable)
            onChanged = [this](int value) { change([value](ServiceEditorState &s) { s.capacity = value; }); };
        return new BookingIntStepper(tr("每個時段的名額"), int(n), 1, int(ServiceEditorLimits::kMaxCapacity), onChanged,
                                     tr("位"),
                                     n == 1 ? tr("同一時段只接一位（一人店）")
                                            : tr("例如課程 ") + QString::number(n) + tr(" 人：同一時段最多 ")
                                                + QString::number(n) + tr(" 位"));
    });
}

// Builds the whole picker from the store and the state; nothing in it is updated later. A click on
// a chip changes the selection, the key in syncMode then differs, and a new picker takes the place
// of this one.
QWidget *ServiceEditorPage::buildResourcePicker()
{
    const bool editable = !m_ctl->isSaving();
    auto *box = new QWidget;
    QVBoxLayout *v = column(box, 12);
    // The selection is stored by id, so a resource without one can't be chosen and is left out.
    QList<Resource> candidates;
    if (m_store)
        for (const Resource &r : m_store->resources())
            if (r.id)
                candidates << r;
    // The previous chips may still be waiting for their deletion, so their guarded pointers need
    // not be null yet. Clearing the tables keeps resourceChip() and groupButton() from handing out
    // a button of the old picker.
    m_resourceChips.clear();
    m_groupButtons.clear();
    m_addResource = nullptr;
    // The add button exists just in this branch. As soon as the store has a resource with an id,
    // the picker is built without it and addResourceButton() gives null.
    if (candidates.isEmpty()) {
        v->addWidget(new BookingHint(tr("還沒有任何資源。請先新增人員、包廂或設備，或改用「直接預約服務」。"),
                                     lineIcon(Icon::warning), u"warn"_s, box));
        QPushButton *add = outlinedButton(tr("新增資源"), box);
        add->setIcon(lineIcon(Icon::add));
        add->setEnabled(editable);
        connect(add, &QPushButton::clicked, this, [this] { startDetached(addResource(), "service editor new resource"); });
        m_addResource = add;
        v->addWidget(add, 0, Qt::AlignLeft);
        return box;
    }
    // Counted over the store's resources and not taken as the size of the set, so ids in the
    // selection that the store doesn't list are not counted.
    int chosenCount = 0;
    for (const Resource &r : candidates)
        if (m_state.resources.contains(*r.id))
            ++chosenCount;
    v->addWidget(new BookingFieldLabel(
        m_state.mode == ResourceMode::autoAssign ? tr("可安排的資源 *") : tr("顧客可選的資源 *"),
        tr("已選 ") + QString::number(chosenCount) + tr(" 個。每個資源依自己的時段與「同時可接組數」計算是否有空。"), box));
    // This message doesn't wait for checked(), unlike those under the text fields: it is there as
    // long as none of the listed resources is chosen.
    if (chosenCount == 0)
        v->addWidget(errorText(tr("請至少選一個資源"), box));
    for (ResourceType type : typeOrder()) {
        QList<qint64> ids;
        for (const Resource &r : candidates)
            if (r.type == type)
                ids << *r.id;
        if (ids.isEmpty())
            continue;
        // The list is not empty here, which matters because all_of is true for an empty one. The
        // result decides both the label of the button and what its click does.
        const bool all = std::all_of(ids.cbegin(), ids.cend(), [this](qint64 id) { return m_state.resources.contains(id); });
        auto *group = new QWidget(box);
        QVBoxLayout *gv = column(group, 6);
        auto *header = new QWidget(group);
        auto *hh = new QHBoxLayout(header);
        hh->setContentsMargins(0, 0, 0, 0);
        hh->setSpacing(6);
        hh->addWidget(new KitIconView(resourceTypeIcon(type), 18, [] { return currentScheme().onSurfaceVariant; }, header), 0,
                      Qt::AlignVCenter);
        hh->addWidget(new KitText(labelOf(type), textStyle(TextRole::labelLarge).withWeight(600), header), 0, Qt::AlignVCenter);
        QPushButton *toggleAll = textButton(all ? tr("全不選") : tr("全選"), header);
        toggleAll->setEnabled(editable);
        // The ids and the direction are those of the moment the button was made. With two of three
        // rooms chosen it reads "全選" and inserts all three ids, where the two already in the set
        // make no difference; the rebuilt button then reads "全不選" and removes them. Other types
        // stay as they are.
        connect(toggleAll, &QPushButton::clicked, this, [this, ids, all] {
            change([ids, all](ServiceEditorState &s) {
                for (qint64 id : ids) {
                    if (all)
                        s.resources.remove(id);
                    else
                        s.resources.insert(id);
                }
            });
        });
        m_groupButtons.insert(int(type), toggleAll);
        hh->addWidget(toggleAll);
        hh->addStretch(1);
        gv->addWidget(header);
        auto *chips = new QWidget(group);
        auto *flow = new FlowLayout(chips, 8, 8);
        for (const Resource &r : candidates) {
            if (r.type != type)
                continue;
            // For example a room for three groups that is out of use reads "name（3 組）・停用". A
            // capacity of 1 is not mentioned. A resource out of use is still listed and can still
            // be chosen or removed.
            QString text = r.name;
            if (r.capacity >= 2)
                text += tr("（") + QString::number(r.capacity) + tr(" 組）");
            if (!r.active)
                text += tr("・停用");
            QPushButton *chip = outlinedButton(text, chips);
            chip->setCheckable(true);
            chip->setChecked(m_state.resources.contains(*r.id));
            chip->setIcon(QIcon(dotPixmap(resourceColor(r))));
            chip->setAccessibleName(text);
            chip->setEnabled(editable);
            const qint64 id = *r.id;
            // clicked is sent for the user's action and not by setChecked, and `on` is the state
            // after the click. The edit sets the id according to `on` rather than flipping it, so
            // applying it twice gives the same selection.
            connect(chip, &QPushButton::clicked, this, [this, id](bool on) {
                change([id, on](ServiceEditorState &s) {
                    if (on)
                        s.resources.insert(id);
                    else
                        s.resources.remove(id);
                });
            });
            m_resourceChips.insert(id, chip);
            flow->addWidget(chip);
        }
        gv->addWidget(chips);
        v->addWidget(group);
    }
    return box;
}

QCoro::Task<void> ServiceEditorPage::addResource()
{
    QPointer<ServiceEditorPage> self(this);
    std::optional<Resource> created = co_await showResourceEditor(this, m_store);
    // The page may have been deleted or closed while the resource editor was open, so the guard is
    // tested before the page's members are touched. Nothing is selected either when the editor
    // closed without a resource or the resource has no id.
    if (!self || m_ctl->isClosed() || !created || !created->id)
        co_return;
    const qint64 id = *created->id;
    // The new resource is chosen at once, as the user asked for it from within this service's
    // picker.
    change([id](ServiceEditorState &s) { s.resources.insert(id); });
}

QList<QAbstractButton *> ServiceEditorPage::resourceChips() const
{
    // The order is that of the hash and not the one on screen; use resourceChip() to find a
    // particular one. Chips that were deleted with an earlier picker are skipped.
    QList<QAbstractButton *> out;
    for (const QPointer<QAbstractButton> &chip : m_resourceChips)
        if (chip)
            out << chip;
    return out;
}

QAbstractButton *ServiceEditorPage::resourceChip(qint64 id) const { return m_resourceChips.value(id); }
QAbstractButton *ServiceEditorPage::groupButton(ResourceType type) const { return m_groupButtons.value(int(type)); }
QPushButton *ServiceEditorPage::addResourceButton() const { return m_addResource; }

QWidget *ServiceEditorPage::buildRules()
{
    auto *body = new QWidget;
    QVBoxLayout *v = column(body, 16);

    auto *intervalBlock = new QWidget(body);
    QVBoxLayout *iv = column(intervalBlock, 0);
    iv->addWidget(heading(tr("開始時間間隔"), m_intervalHelp, intervalBlock));
    auto *chips = new QWidget(intervalBlock);
    auto *flow = new FlowLayout(chips, 8, 8);
    // The preset chips come first, in the order of presetIntervals(), and the custom chip is
    // appended last. syncRules relies on both: it compares positions with that list and reaches
    // the custom chip through last().
    for (qint64 minutes : presetIntervals()) {
        QPushButton *chip = outlinedButton(intervalLabel(minutes), chips);
        chip->setCheckable(true);
        connect(chip, &QPushButton::clicked, this, [this, minutes] {
            change([minutes](ServiceEditorState &s) { s.interval = minutes; });
        });
        flow->addWidget(chip);
        m_intervalChips << chip;
    }
    QPushButton *custom = outlinedButton(customIntervalLabel(m_state.interval), chips);
    custom->setCheckable(true);
    custom->setIcon(lineIcon(Icon::pencil));
    // The click itself sets no interval: the chip opens the dialog, and the state changes when a
    // number is chosen there.
    connect(custom, &QPushButton::clicked, this, [this] { customInterval(); });
    flow->addWidget(custom);
    m_intervalChips << custom;
    iv->addWidget(chips);
    v->addWidget(intervalBlock);

    m_quantitySlot = new ServiceEditorSlot(body);
    v->addWidget(m_quantitySlot);

    auto *windowBlock = new QWidget(body);
    QVBoxLayout *wv = column(windowBlock, 0);
    wv->addWidget(new BookingFieldLabel(tr("可預約期間"), tr("只在某段日期開放（例如期間限定活動）。不設定＝長期開放。"),
                                        windowBlock));
    auto *windowRow = new QWidget(windowBlock);
    auto *wh = new QHBoxLayout(windowRow);
    wh->setContentsMargins(0, 0, 0, 0);
    wh->setSpacing(8);
    m_windowButton = outlinedButton(QString(), windowRow);
    m_windowButton->setIcon(lineIcon(Icon::calendarMonth));
    connect(m_windowButton, &QPushButton::clicked, this, [this] { pickWindow(); });
    wh->addWidget(m_windowButton);
    m_windowClear = textButton(tr("清除"), windowRow);
    // Both ends go together, so that no period with a single end is left over from clearing.
    connect(m_windowClear, &QPushButton::clicked, this, [this] {
        change([](ServiceEditorState &s) {
            s.windowFrom.reset();
            s.windowTo.reset();
        });
    });
    wh->addWidget(m_windowClear);
    wh->addStretch(1);
    wv->addWidget(windowRow);
    v->addWidget(windowBlock);

    v->addWidget(switchRow(tr("提前時間與最遠天數使用全店設定"), m_shopLimits, m_shopLimitsSubtitle, body));
    connect(m_shopLimits, &ToggleSwitch::toggled, this, [this](bool on) {
        change([on](ServiceEditorState &s) { s.useShopLimits = on; });
    });
    QWidget *notice = lineField(m_notice, &m_noticeError, tr("最短提前時間"), tr("距離現在不足此時間的時段不開放（1440＝1 天）"),
                                {}, {}, tr("分鐘"), ServiceEditorLimits::kNoticeDigits, true, m_state.notice);
    connect(m_notice, &QLineEdit::textChanged, this, [this](const QString &text) {
        change([text](ServiceEditorState &s) { s.notice = text; });
    });
    QWidget *days = lineField(m_maxDays, &m_daysError, tr("最遠可預約"), tr("只開放今天起幾天內"), {}, {}, tr("天"),
                              ServiceEditorLimits::kDaysDigits, true, m_state.maxDays);
    connect(m_maxDays, &QLineEdit::textChanged, this, [this](const QString &text) {
        change([text](ServiceEditorState &s) { s.maxDays = text; });
    });
    // The two fields share one container, which syncRules hides as a whole while the shop's limits
    // apply. What was typed in them stays in the state and reappears when the switch is turned off
    // again.
    m_limitFields = new BookingPair(notice, days, kPairBreakpoint, body);
    v->addWidget(m_limitFields);

    auto *approvalBlock = new QWidget(body);
    QVBoxLayout *av = column(approvalBlock, 0);
    av->addWidget(heading(tr("確認方式"), m_approvalHelp, approvalBlock));
    QList<SegmentedControl::Segment> approvals;
    for (ApprovalMode mode : approvalOrder())
        approvals << SegmentedControl::Segment{labelOf(mode), {}};
    m_approvalControl = new SegmentedControl(approvals, approvalBlock);
    connect(m_approvalControl, &SegmentedControl::chosen, this, [this](int index) {
        const ApprovalMode mode = approvalOrder().value(index, ApprovalMode::byDefault);
        change([mode](ServiceEditorState &s) { s.approval = mode; });
    });
    av->addWidget(m_approvalControl, 0, Qt::AlignLeft);
    v->addWidget(approvalBlock);

    auto *phoneBlock = new QWidget(body);
    QVBoxLayout *pv = column(phoneBlock, 0);
    pv->addWidget(heading(tr("LINE 預約時詢問電話"), m_phoneHelp, phoneBlock));
    m_phoneControl = new SegmentedControl({{tr("依全店設定"), {}}, {tr("要"), {}}, {tr("不要"), {}}}, phoneBlock);
    connect(m_phoneControl, &SegmentedControl::chosen, this, [this](int index) {
        // askPhone has three values in one optional: index 0 empties it (follow the shop), 1
        // stores true and 2 stores false. syncRules maps back to the same positions, so the
        // segments must not be reordered on their own.
        change([index](ServiceEditorState &s) {
            if (index == 0)
                s.askPhone.reset();
            else
                s.askPhone = index == 1;
        });
    });
    pv->addWidget(m_phoneControl, 0, Qt::AlignLeft);
    v->addWidget(phoneBlock);

    KitText *noteSubtitle = nullptr;
    v->addWidget(switchRow(tr("詢問備註"), m_askNote, noteSubtitle, body));
    noteSubtitle->setText(tr("預約時請顧客留下備註（例如需求、過敏），顧客可回「略過」"));
    connect(m_askNote, &ToggleSwitch::toggled, this, [this](bool on) {
        change([on](ServiceEditorState &s) { s.askNote = on; });
    });

    return new BookingFormSection(tr("時段設定"), {body},
                                  tr("控制顧客能選哪些開始時間、一次可以約幾位，以及這項服務是否沿用全店規則。"),
                                  lineIcon(Icon::tune));
}

void ServiceEditorPage::syncRules()
{
    const bool editable = !m_ctl->isSaving();
    const ServiceEditorState &s = m_state;
    // Without a store the shop's settings are default ones, so the texts below can still be
    // written.
    const BookingSettings shop = m_store ? m_store->booking() : BookingSettings{};

    m_intervalHelp->setText(tr("每隔多久提供一個開始時間，從開店時間起算。例如 10:00 開店、30 分鐘＝10:00、10:30、11:00…（服務 ")
                            + fmtMinutes(s.duration) + tr("）。預約之間要留空檔，請設定上方的「預約後間隔」。"));
    // An interval that is not among the presets gives -1 here. No preset position equals that, so
    // the preset chips are unchecked and the custom chip, whose test is `preset < 0`, is checked.
    // Exactly one chip is checked as long as the presets don't repeat.
    const int preset = int(presetIntervals().indexOf(s.interval));
    for (int i = 0; i < m_intervalChips.size(); ++i) {
        QAbstractButton *chip = m_intervalChips[i];
        chip->setEnabled(editable);
        chip->setChecked(i < presetIntervals().size() ? i == preset : preset < 0);
    }
    // The custom chip shows the current number, so its text and its accessible name both have to
    // follow the interval.
    m_intervalChips.last()->setText(customIntervalLabel(s.interval));
    m_intervalChips.last()->setAccessibleName(customIntervalLabel(s.interval));

    QPointer<ServiceEditorPage> self(this);
    // The explanation contains the number, so the stepper is made anew when it changes. Capturing
    // by reference is fine for the builder, which runs within show(); the callback stays behind in
    // the stepper and therefore holds its own guarded copy of the page pointer.
    m_quantitySlot->show(u"%1|%2"_s.arg(s.maxQty).arg(int(editable)), [&]() -> QWidget * {
        const int n = int(s.maxQty);
        std::function<void(int)> onChanged;
        if (editable)
            onChanged = [self](int value) {
                if (self)
                    self->change([value](ServiceEditorState &st) { st.maxQty = value; });
            };
        return new BookingIntStepper(tr("每筆最多可預約人數"), n, 1, int(ServiceEditorLimits::kMaxQuantity), onChanged, tr("位"),
                                     n == 1 ? tr("每筆預約只算 1 位")
                                            : tr("顧客可一次預約 1–") + QString::number(n) + tr(" 位，會佔用相同數量的名額"));
    });

    // One end alone is enough to count as a period: the missing one reads "不限", and the clear
    // button is offered as well.
    const bool windowSet = s.windowFrom || s.windowTo;
    m_windowButton->setText(windowSet ? (s.windowFrom ? fmtYmdW(*s.windowFrom) : tr("不限")) + u" – "_s
                                            + (s.windowTo ? fmtYmdW(*s.windowTo) : tr("不限"))
                                      : tr("不限期間（設定…）"));
    m_windowButton->setEnabled(editable);
    m_windowClear->setVisible(windowSet);
    m_windowClear->setEnabled(editable);

    // As with the active switch, it is set just on a difference, since toggled leads back to
    // change().
    if (m_shopLimits->isChecked() != s.useShopLimits)
        m_shopLimits->setChecked(s.useShopLimits);
    m_shopLimits->setEnabled(editable);
    m_shopLimitsSubtitle->setText(tr("全店：至少提前 ") + fmtMinutes(shop.minNoticeMinutes) + tr("、最遠 ")
                                  + QString::number(shop.maxDaysAhead) + tr(" 天"));
    m_limitFields->setVisible(!s.useShopLimits);
    m_notice->setEnabled(editable);
    m_maxDays->setEnabled(editable);
    // useShopLimits is passed along with the text, since the typed number doesn't matter while the
    // shop's limits apply. The same goes for the days below, whose lower limit is kMinDays where
    // the notice may be 0.
    const std::optional<QString> noticeProblem =
        m_ctl->checked() ? numProblem(s.notice, s.useShopLimits, 0, ServiceEditorLimits::kMaxNotice) : std::nullopt;
    m_noticeError->setText(noticeProblem.value_or(QString()));
    m_noticeError->setVisible(noticeProblem.has_value());
    const std::optional<QString> daysProblem =
        m_ctl->checked() ? numProblem(s.maxDays, s.useShopLimits, ServiceEditorLimits::kMinDays, ServiceEditorLimits::kMaxDays)
                  : std::nullopt;
    m_daysError->setText(daysProblem.value_or(QString()));
    m_daysError->setVisible(daysProblem.has_value());

    switch (s.approval) {
    case ApprovalMode::byDefault:
        // Choosing the default says nothing about what happens, so the shop's present setting is
        // named too. It is read at each sync and follows a change in the shop.
        m_approvalHelp->setText(tr("依全店設定（目前：") + (shop.autoConfirm ? tr("自動確認") : tr("需店家確認")) + tr("）"));
        break;
    case ApprovalMode::autoConfirm:
        m_approvalHelp->setText(tr("顧客送出後預約立即成立"));
        break;
    case ApprovalMode::manual:
        m_approvalHelp->setText(tr("顧客送出後為「待確認」，需由店家確認或拒絕"));
        break;
    }
    m_approvalControl->setCurrentIndex(int(approvalOrder().indexOf(s.approval)));
    m_approvalControl->setEnabled(editable);

    if (!s.askPhone)
        m_phoneHelp->setText(tr("依全店設定（目前：") + (shop.askPhone ? tr("要詢問") : tr("不詢問"))
                             + tr("）。已留過電話的顧客不會再問。"));
    else
        m_phoneHelp->setText(*s.askPhone ? tr("顧客沒有留過電話時，會請他輸入手機號碼") : tr("不詢問電話"));
    // The reverse of the mapping in buildRules: empty is 0, true is 1, false is 2. The empty case
    // has to be tested before the value is read.
    m_phoneControl->setCurrentIndex(!s.askPhone ? 0 : *s.askPhone ? 1 : 2);
    m_phoneControl->setEnabled(editable);

    if (m_askNote->isChecked() != s.askNote)
        m_askNote->setChecked(s.askNote);
    m_askNote->setEnabled(editable);
}

void ServiceEditorPage::customInterval()
{
    // The chip is checked by the click: it shows what the state says until a number is chosen.
    QMetaObject::invokeMethod(this, &ServiceEditorPage::sync, Qt::QueuedConnection);
    // The sync is queued by now, so the chip gets its proper check back on this way out too.
    if (m_ctl->isSaving())
        return;
    auto *dialog = new ServiceIntervalDialog(m_state.interval, dialogParentOf(this));
    // open() returns at once and the dialog deletes itself when it closes, so nothing here may
    // hold on to it. The connection has the page as its context and ends with the page if that
    // goes first.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &ServiceIntervalDialog::chosen, this, [this](qint64 minutes) {
        change([minutes](ServiceEditorState &s) { s.interval = minutes; });
    });
    dialog->open();
}

void ServiceEditorPage::pickWindow()
{
    if (m_ctl->isSaving())
        return;
    // With a clock, today is the date in Taipei, whatever zone the computer is set to. Without one
    // it is the computer's local date.
    const QDate today = m_clock ? taipeiToday(*m_clock).date() : QDate::currentDate();
    QDate start = today;
    QDate end = today;
    // The stored period is offered again when both ends are set. With one end missing the dialog
    // starts from today to today.
    if (m_state.windowFrom && m_state.windowTo) {
        start = m_state.windowFrom->date();
        end = m_state.windowTo->date();
    }
    DateRangeDialog *dialog = openDateRangeDialog(this, tr("只在這段期間開放預約"), tr("套用"), start, end, today,
                                                  QDate(today.year() - 1, 1, 1), QDate(today.year() + 3, 12, 31));
    dialog->setObjectName(u"service-window-picker"_s);
    connect(dialog, &DateRangeDialog::chosen, this, [this](QDate from, QDate to) {
        // Each end is stored as midnight UTC of the chosen day and read back above with date(),
        // which gives the same day in any zone. Midnight in Taipei would be the day before in UTC.
        // The last day is also stored as its start, not its end.
        const QDateTime first(from, QTime(0, 0), Qt::UTC);
        const QDateTime last(to, QTime(0, 0), Qt::UTC);
        change([first, last](ServiceEditorState &s) {
            s.windowFrom = first;
            s.windowTo = last;
        });
    });
}

QWidget *ServiceEditorPage::buildForm()
{
    auto *body = new QWidget;
    QVBoxLayout *v = column(body, 0);
    m_formBody = new ServiceEditorSlot(body);
    v->addWidget(m_formBody);
    return new BookingFormSection(tr("預約表單"), {body}, tr("顧客在 LINE 預約這項服務時，填完姓名電話後要回答哪些問題。"),
                                  lineIcon(Icon::assignment));
}

// Updates the section through a single slot, whose key holds the editing flag, the chosen
// questions and the parts of each field that the rows show. A change to the form's fields in the
// store therefore rebuilds the list at the next sync.
void ServiceEditorPage::syncForm()
{
    const bool editable = !m_ctl->isSaving();
    const QList<BookingFormField> fields = m_store ? m_store->fields() : QList<BookingFormField>{};
    QString key = QString::number(int(editable)) + u'|';
    // No list at all and an empty list mean different things here, so the first is written as "*"
    // and the second as nothing.
    key += !m_state.formKeys ? u"*"_s : m_state.formKeys->join(u'\x1f');
    key += u'|';
    // Control characters separate the parts, because labels are free text: a comma or a bar in one
    // could otherwise make two different sets of fields look alike.
    for (const BookingFormField &f : fields)
        key += f.key + u'\x1f' + f.label + u'\x1f' + wireText(f.type) + u'\x1f' + QString::number(int(f.required))
            + QString::number(int(f.askInLine)) + u'\x1e';
    // `fields` is copied, as the handlers made in buildQuestions keep it for later clicks.
    m_formBody->show(key, [this, fields]() { return buildQuestions(fields); });
}

QWidget *ServiceEditorPage::buildQuestions(const QList<BookingFormField> &fields)
{
    const bool editable = !m_ctl->isSaving();
    // The controls of the previous list may not be deleted yet. Resetting the pointers first also
    // covers the early return below, after which questionControl() and questionLine() give null
    // and questionBoxes() is empty.
    m_questionControl = nullptr;
    m_questionLine = nullptr;
    m_questionBoxes.clear();
    if (fields.isEmpty())
        return new BookingHint(
            tr("尚未設定預約表單欄位。到「預約 › 預約表單欄位」新增問題（例如生日、需求）後，就能在這裡選擇。"),
            lineIcon(Icon::info));
    auto *box = new QWidget;
    QVBoxLayout *v = column(box, 10);
    auto *control = new SegmentedControl({{tr("全部問題"), {}}, {tr("自選"), {}}, {tr("不詢問"), {}}}, box);
    const QuestionChoice choice = questionChoiceOf(m_state.formKeys);
    // The positions are 0 for all, 1 for custom and 2 for none; the handler below turns them back
    // in the same way.
    control->setCurrentIndex(choice == QuestionChoice::all ? 0 : choice == QuestionChoice::custom ? 1 : 2);
    control->setEnabled(editable);
    connect(control, &SegmentedControl::chosen, this, [this, fields](int index) {
        const QuestionChoice picked = index == 0 ? QuestionChoice::all : index == 1 ? QuestionChoice::custom
                                                                                    : QuestionChoice::none;
        // The new list is worked out from the one in the state at that moment, not from the one
        // this control was drawn with.
        change([picked, fields](ServiceEditorState &s) { s.formKeys = applyQuestionChoice(s.formKeys, picked, fields); });
    });
    m_questionControl = control;
    v->addWidget(control, 0, Qt::AlignLeft);
    auto *line = mutedText(questionSummary(m_state.formKeys, fields), box);
    m_questionLine = line;
    v->addWidget(line);
    if (choice != QuestionChoice::custom)
        return box;
    // Reached for the custom choice alone. The rows read formKeys without a test, so they depend
    // on questionChoiceOf giving `custom` just for a list that is present.
    for (const BookingFormField &f : fields) {
        auto *row = new QWidget(box);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 2, 0, 2);
        h->setSpacing(10);
        const QString title = f.label + (f.required ? u" *"_s : QString());
        auto *check = new QCheckBox(row);
        check->setAccessibleName(title);
        check->setChecked(m_state.formKeys->contains(f.key));
        check->setEnabled(editable);
        const QString fieldKey = f.key;
        // clicked and not toggled, so setting the box from the state above can't come back as an
        // edit. The box passes its field's key and its new state, and toggleQuestion works out the
        // list.
        connect(check, &QCheckBox::clicked, this, [this, fields, fieldKey](bool on) {
            change([fields, fieldKey, on](ServiceEditorState &s) { s.formKeys = toggleQuestion(s.formKeys, fields, fieldKey, on); });
        });
        h->addWidget(check, 0, Qt::AlignTop);
        auto *texts = new QWidget(row);
        QVBoxLayout *tv = column(texts, 2);
        auto *titleText = new KitText(title, textStyle(TextRole::bodyMedium), texts);
        titleText->setBuddy(check);
        tv->addWidget(titleText);
        QString subtitle = labelOf(f.type);
        if (!f.askInLine)
            subtitle += tr("・") + tr("只在後台填");
        tv->addWidget(mutedText(subtitle, texts));
        h->addWidget(texts, 1);
        h->addWidget(new KitIconView(formFieldTypeIcon(f.type), 20, [] { return currentScheme().onSurfaceVariant; }, row),
                     0, Qt::AlignVCenter);
        // Added in the order of the fields, which is also the order of the rows on screen.
        m_questionBoxes << check;
        v->addWidget(row);
    }
    return box;
}

SegmentedControl *ServiceEditorPage::questionControl() const { return m_questionControl; }
KitText *ServiceEditorPage::questionLine() const { return m_questionLine; }

QList<QCheckBox *> ServiceEditorPage::questionBoxes() const
{
    QList<QCheckBox *> out;
    for (const QPointer<QCheckBox> &box : m_questionBoxes)
        if (box)
            out << box;
    return out;
}

QWidget *ServiceEditorPage::buildSchedule()
{
    auto *body = new QWidget;
    QVBoxLayout *v = column(body, 14);
    m_scheduleState = new ServiceEditorSlot(body);
    v->addWidget(m_scheduleState);
    KitText *ownSubtitle = nullptr;
    m_ownScheduleRow = switchRow(tr("另外限制這項服務的時段"), m_ownScheduleSwitch, ownSubtitle, body);
    ownSubtitle->setText(tr("關閉＝依資源的時段開放。打開後只在「資源有空」且「在服務時段內」才可預約（例如早鳥方案只開放上午）。"));
    // This switch goes to the controller and not through change(), because whether the service has
    // its own schedule is kept there. A result of false ends the handler without a redraw.
    connect(m_ownScheduleSwitch, &ToggleSwitch::toggled, this, [this](bool on) {
        if (!m_ctl->setOwnSchedule(on))
            return;
        // Queued so that the switch has finished its own toggling before the sync shows or hides
        // the schedule editor and sets the controls again.
        QMetaObject::invokeMethod(this, &ServiceEditorPage::sync, Qt::QueuedConnection);
    });
    v->addWidget(m_ownScheduleRow);
    m_emptyScheduleHint =
        new BookingHint(tr("「直接預約服務」一定要設定時段，顧客才約得到。"), lineIcon(Icon::warning), u"warn"_s, body);
    v->addWidget(m_emptyScheduleHint);
    // m_schedule has to exist before this section is built: the editor gets it here, and
    // syncSchedule asks it whether it is empty.
    m_scheduleEditor = new ScheduleEditor(m_schedule, m_clock, body);
    m_scheduleEditor->setPreviewTitle(tr("月曆預覽"));
    m_scheduleEditor->setEmptyHint(std::nullopt);
    m_scheduleEditor->setEmptyMeansUnrestricted(false);
    v->addWidget(m_scheduleEditor);
    // Made without a parent and handed to the section as its last argument. syncSchedule shows it
    // for direct booking, where a schedule is required.
    m_scheduleRequired = errorText(tr("必填"), nullptr);
    auto *section = new BookingFormSection(tr("可預約時段"), {body}, QString(), lineIcon(Icon::schedule), m_scheduleRequired);
    m_scheduleFormSection = section;
    return section;
}

void ServiceEditorPage::syncSchedule()
{
    const bool editable = !m_ctl->isSaving();
    const bool direct = m_state.mode == ResourceMode::none;
    m_scheduleFormSection->setSubtitle(direct ? tr("這項服務開放預約的時間（必填）。名額＝每個時段 ")
                                                    + QString::number(m_state.capacity) + tr(" 位。")
                                              : tr("額外限制此服務的時段，留空＝依資源時段。"));
    m_scheduleRequired->setVisible(direct);
    // Loading comes before an error, and the builder below tests in the same order. With neither,
    // the key is empty and the builder gives nothing, so the slot disappears. The error's text is
    // in the key so that a different error replaces the shown one.
    QString stateKey;
    if (m_ctl->scheduleLoading())
        stateKey = u"loading"_s;
    else if (m_ctl->scheduleError())
        stateKey = u"error:"_s + scheduleErrorText(m_ctl->scheduleError());
    m_scheduleState->show(stateKey, [this]() -> QWidget * {
        if (m_ctl->scheduleLoading()) {
            auto *loading = new BookingLoadingView(tr("載入時段中…"));
            loading->setFixedHeight(160);
            return loading;
        }
        if (m_ctl->scheduleError()) {
            QPointer<ServiceEditorPage> self(this);
            // The view keeps this callback, so it checks that the page still exists, and it does
            // nothing while a save is running. The new loading runs as a detached task.
            auto *view = new BookingErrorView(scheduleErrorText(m_ctl->scheduleError()), [self] {
                if (self && !self->m_ctl->isSaving())
                    startDetached(self->m_ctl->loadSchedule(), "service schedule");
            });
            view->setFixedHeight(200);
            return view;
        }
        return nullptr;
    });
    const bool ready = scheduleReady();
    // Direct booking has no choice here, because its times come from this schedule alone, so the
    // switch is offered just in the two resource modes. Until the schedule is ready, neither the
    // switch nor the editor is shown, and the slot above takes their place.
    m_ownScheduleRow->setVisible(ready && !direct);
    if (m_ownScheduleSwitch->isChecked() != m_ctl->ownSchedule())
        m_ownScheduleSwitch->setChecked(m_ctl->ownSchedule());
    m_ownScheduleSwitch->setEnabled(editable);
    // An empty schedule is a problem for direct booking alone; with resources it means that their
    // times apply. It is tested after `ready`, so the warning doesn't appear while the schedule is
    // still loading.
    m_emptyScheduleHint->setVisible(ready && direct && m_schedule->isEmpty());
    m_scheduleEditor->setVisible(ready && schedulesActive());
    m_scheduleEditor->setEditingEnabled(editable);
}

QWidget *ServiceEditorPage::buildPreview()
{
    auto *body = new QWidget;
    QVBoxLayout *v = column(body, 12);
    m_previewHint = new ServiceEditorSlot(body);
    v->addWidget(m_previewHint);
    m_previewBody = new ServiceEditorSlot(body);
    v->addWidget(m_previewBody);
    return new BookingFormSection(tr("預覽某天的可預約時段"), {body},
                                  tr("用雲端客服實際計算（含已被預約的名額、店休、提前時間）。"), lineIcon(Icon::eye));
}

void ServiceEditorPage::syncPreview()
{
    // A saved record without an id doesn't count, as the id is needed below as the key of the
    // preview.
    const bool saved = m_state.saved && m_state.saved->id;
    const bool changed = saved && isDirty();
    // Three cases, three keys: a new service, a saved one with unsaved edits, and a saved one
    // without, where the empty key gives no hint. Further edits keep the key "changed", so the
    // hint isn't rebuilt with each keystroke.
    m_previewHint->show(!saved ? u"new"_s : changed ? u"changed"_s : QString(), [saved, changed]() -> QWidget * {
        if (!saved)
            return new BookingHint(tr("儲存後就能預覽實際可預約的時段。"), lineIcon(Icon::info));
        if (changed)
            return new BookingHint(tr("預覽依「已儲存」的設定計算；剛才的修改要先儲存才會反映。"), lineIcon(Icon::warning),
                                   u"warn"_s);
        return nullptr;
    });
    // The id alone is the key, so saving the same service again keeps the preview widget. The new
    // data reach it through setService below.
    m_previewBody->show(saved ? QString::number(*m_state.saved->id) : QString(), [this, saved]() -> QWidget * {
        if (!saved)
            return nullptr;
        auto *preview = new ServicePreview(m_store, *m_state.saved, m_clock);
        m_preview = preview;
        return preview;
    });
    // `saved` is tested as well as the pointer, since the record is read here and a preview that
    // has left its slot may still exist until its deferred deletion.
    if (m_preview && saved)
        m_preview->setService(*m_state.saved);
}

ServicePreview *ServiceEditorPage::preview() const { return m_preview; }

// The stepper is replaced whenever its value or the editing flag changes, so a pointer from here
// must not be kept across a change; ask again instead. The same holds for the other steppers
// below.
QWidget *ServiceEditorPage::durationStepper() const { return m_durationSlot->child(); }
QWidget *ServiceEditorPage::beforeStepper() const { return m_beforeSlot->child(); }
QWidget *ServiceEditorPage::afterStepper() const { return m_afterSlot->child(); }
QWidget *ServiceEditorPage::capacityStepper() const
{
    // The slot holds the resource picker in the other modes, so its child is the capacity stepper
    // for direct booking alone.
    return m_state.mode == ResourceMode::none ? m_modeBody->child() : nullptr;
}
QWidget *ServiceEditorPage::quantityStepper() const { return m_quantitySlot->child(); }
ToggleSwitch *ServiceEditorPage::ownScheduleSwitch() const { return m_ownScheduleSwitch; }

} // namespace tovalia
