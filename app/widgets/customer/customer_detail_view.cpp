/*
 * Shows one customer as a header over titled sections, and passes edits and clicks to a controller
 * that holds the record, the form and the saving state. The constructor makes the controller,
 * builds the widgets once, connects them and only then starts loading. Data comes back by two
 * signals: `changed` runs `refresh`, which compares the controller's state with the copies last
 * shown and redraws what differs, and `seeded` runs `showSeeded`, which writes the form into the
 * inputs. `m_seeding` is set during that writing so that the inputs do not report it as edits.
 * Without a detail, a placeholder or an error notice takes the place of header, sections and save
 * bar.
 */
#include "widgets/customer/customer_detail_view.h"

#include "core/clock.h"
#include "core/task_util.h"
#include "core/workspace_controller.h"
#include "models/customer/customer_tag_store.h"
#include "models/key_caps.h"
#include "models/workspace_scope.h"
#include "theme/app_style.h"
#include "core/formatters.h"
#include "theme/theme_manager.h"
#include "widgets/common/contact_avatar.h"
#include "widgets/common/date_time_pickers.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/skeleton.h"
#include "widgets/common/spinner.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/text_limit.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/common/menu_popup.h"
#include "widgets/customer/customer_common.h"
#include "widgets/customer/customer_detail_dialogs.h"
#include "widgets/customer/customer_detail_parts.h"
#include "widgets/customer/customer_fields.h"
#include "widgets/customer/merge_customer_dialog.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// The colour is given as a function of the theme, not as a fixed value, so it is not tied to the
// theme in use when the text is made. Wrapping is on; a caller that wants one line turns it off or
// sets a maximum of lines.
KitText *mutedText(const QString &text, TextRole role, QWidget *parent)
{
    auto *t = new KitText(text, textStyle(role), parent);
    t->setWordWrap(true);
    t->setColorFn([](const AppTheme &theme) { return theme.scheme.onSurfaceVariant; });
    return t;
}

// Tests against the ASCII digits and a few signs, so letters, full-width digits and dots do not
// pass.
bool phoneCharAllowed(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'(' || c == u')' || c == u' ' || c == u'#';
}

// Keeps the characters a phone number may hold and the rest of a paste; the cursor moves with them.
bool keepPhoneChars(QString &input, int &pos)
{
    // Each dropped character left of the cursor moves it back by one; those at or after it do not
    // count. With "02a-1234" and the cursor at 3, the "a" goes, the text becomes "02-1234" and the
    // cursor stands at 2, still before the hyphen.
    QString kept;
    int cursor = pos;
    for (int i = 0; i < input.size(); ++i) {
        if (phoneCharAllowed(input[i]))
            kept.append(input[i]);
        else if (i < pos)
            --cursor;
    }
    input = kept;
    pos = std::max(0, cursor);
    // Accepts whatever came in, because the input has been cleaned in place: a paste with stray
    // characters is trimmed, not refused as a whole.
    return true;
}

// One labelled input of the basic data.
QWidget *inputCell(const QString &label, QWidget *field, QWidget *trailing = nullptr, QWidget *under = nullptr)
{
    // The cell has no parent yet; the grid adopts it when `placeInputs` adds it. The field and its
    // companions become children of the cell through the layouts, so the caller need not give them
    // a parent either.
    auto *cell = new QWidget;
    auto *column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *caption = new KitText(label, textStyle(TextRole::labelMedium), cell);
    caption->setBuddy(field);
    column->addWidget(caption);
    if (trailing) {
        auto *row = new QHBoxLayout;
        row->setSpacing(4);
        row->addWidget(field, 1);
        row->addWidget(trailing);
        column->addLayout(row);
    } else {
        column->addWidget(field);
    }
    if (under)
        column->addWidget(under);
    // The caption doubles as the field's accessible name, so a screen reader announces the input
    // by the same words that stand above it.
    field->setAccessibleName(label);
    return cell;
}

} // namespace

// The header's background: the avatar colour's tint fading out downwards.
class CustomerDetailView::HeaderView : public QWidget {
public:
    using QWidget::QWidget;
    // The text the tint is derived from. It is a plain member, so whoever changes it must also
    // call `update()`, as `refreshHeader` does at its end.
    QString label;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QColor top = avatarTint(currentTheme().tokens, label).tint;
        // The gradient runs between two alphas of one colour: nine tenths of the tint's own alpha
        // at the top, zero at the bottom. Fading to a copy of the same colour keeps the hue steady
        // on the way down.
        top.setAlphaF(top.alphaF() * 0.9);
        QColor bottom = top;
        bottom.setAlphaF(0);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, top);
        gradient.setColorAt(1, bottom);
        p.fillRect(rect(), gradient);
    }
};

namespace {

// The avatar in a ring of the surface colour with a small shadow.
class AvatarRing : public QWidget {
public:
    static constexpr int kRadius = 27;
    static constexpr int kRing = 3;

    AvatarRing(const QString &name, const QString &pictureUrl, QNetworkAccessManager *network, QWidget *parent)
        : QWidget(parent)
    {
        // 2 * (27 + 3) + 4 gives a side of 64: a ring of 60 with 2 to spare on each side. The
        // avatar of 54 starts at 5, which leaves 3 of the ring visible around it.
        const int side = 2 * (kRadius + kRing) + 4;
        setFixedSize(side, side);
        m_avatar = new ContactAvatar(name, pictureUrl, kRadius, network, this);
        m_avatar->setGeometry(kRing + 2, kRing + 2, 2 * kRadius, 2 * kRadius);
    }
    ContactAvatar *avatar() const { return m_avatar; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF ring(2, 2, 2 * (kRadius + kRing), 2 * (kRadius + kRing));
        QColor shadow = Qt::black;
        shadow.setAlphaF(0.12);
        p.setPen(Qt::NoPen);
        p.setBrush(shadow);
        // The shadow is the ring's own circle moved down by 1.5, so it ends at 63.5 and stays
        // inside the 64 of the widget. It has to be painted before the ring, which covers all but
        // its lower rim.
        p.drawEllipse(ring.translated(0, 1.5));
        p.setBrush(currentTheme().scheme.surface);
        p.drawEllipse(ring);
    }

private:
    ContactAvatar *m_avatar;
};

// The block switch's row: tinted in the error colours while blocked.
class BlockRow : public QWidget {
public:
    using QWidget::QWidget;
    // Set from outside by `refresh`, which then asks for a repaint; the row does not notice a
    // change by itself.
    bool blocked = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppTheme &t = currentTheme();
        QColor fill = blocked ? t.scheme.errorContainer : t.tokens.subtleFill;
        if (blocked)
            fill.setAlphaF(fill.alphaF() * 0.5);
        QColor border = blocked ? t.scheme.error : t.tokens.border;
        if (blocked)
            border.setAlphaF(0.4);
        // The half-pixel inset centres the 1-wide border on the outermost pixels; drawn on the
        // bare rectangle, half of the stroke would fall outside the widget and be clipped.
        p.setPen(QPen(border, 1));
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

} // namespace

// The close callback stays with the view, while the other three move into the controller's host.
// `m_api` is kept as well because `mergeWith` hands it to the merge dialog.
CustomerDetailView::CustomerDetailView(WorkspaceController *ws, CustomerApi api, qint64 customerId,
                                       std::function<void()> onClose, std::function<void(const Customer &)> onChanged,
                                       std::function<void(qint64)> onDeleted, std::function<void(qint64)> onOpenCustomer,
                                       const QIcon &closeIcon, QWidget *parent)
    : QWidget(parent), m_ws(ws), m_api(api), m_onClose(std::move(onClose)), m_closeIcon(closeIcon)
{
    // Without a scope there is no tag store: the tags editor then gets none and the connection to
    // the store further down is left out.
    WorkspaceScope *scope = WorkspaceScope::of(ws);
    CustomerTagStore *tagStore = scope ? scope->customerTags() : nullptr;
    CustomerDetailController::Host host{std::move(onChanged), std::move(onDeleted), std::move(onOpenCustomer)};
    // The controller must exist before `build()`, which asks it what the member may do and
    // connects buttons to it. As a child of the view it is deleted with it.
    m_ctl = new CustomerDetailController(ws, api, customerId, std::move(host), this, tagStore, this);
    build();
    connect(m_ctl, &CustomerDetailController::changed, this, &CustomerDetailView::refresh);
    connect(m_ctl, &CustomerDetailController::seeded, this, &CustomerDetailView::showSeeded);
    if (tagStore)
        connect(tagStore, &CustomerTagStore::changed, this, [this] {
            // The editor offers the store's names: it is made again with them.
            if (m_ctl->detail())
                m_tags->setTags(m_ctl->detail()->customer.tags);
        });

    // ⌘S (Ctrl+S elsewhere) saves while the focus is inside the view.
    auto *save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    // The default context covers the whole window, so the key would also save while the focus is
    // in another part of it.
    save->setContext(Qt::WidgetWithChildrenShortcut);
    connect(save, &QShortcut::activated, m_ctl, &CustomerDetailController::saveShortcut);
#ifdef Q_OS_MACOS
    // On macOS Qt maps `Qt::CTRL` to the Command key and `Qt::META` to the Control key, so this
    // second shortcut makes Control+S save there too.
    auto *control = new QShortcut(QKeySequence(Qt::META | Qt::Key_S), this);
    control->setContext(Qt::WidgetWithChildrenShortcut);
    connect(control, &QShortcut::activated, m_ctl, &CustomerDetailController::saveShortcut);
#endif
    // Brings the widgets in line with the controller's state before loading starts. `start()`
    // comes last, with both signals connected, so nothing it reports can be missed.
    refresh();
    m_ctl->start();
}

CustomerDetailView::~CustomerDetailView() = default;

// Shows another customer in the same view. The same id changes nothing, so edits under way stay.
// The controller has to switch first, because the new fields editor takes its id and its answers
// from it.
void CustomerDetailView::setCustomerId(qint64 customerId)
{
    if (customerId == m_ctl->customerId())
        return;
    m_ctl->setCustomerId(customerId);
    // Each customer's answers have inputs of their own.
    makeFieldsEditor();
}

// Replaces the editor of the custom fields with one for the controller's current customer. It runs
// first from `build` and again on each change of customer, and it needs `m_fieldsHost` to have its
// layout already.
void CustomerDetailView::makeFieldsEditor()
{
    delete m_fields;
    m_fields = new CustomerFieldsEditor(m_ctl->customerId(), m_fieldsHost);
    m_fieldsHost->layout()->addWidget(m_fields);
    // `refresh` passes the form fields on only when they differ from `m_shownFields`. A new editor
    // must therefore be given the known ones here, or it would stay without questions for a
    // customer with the same fields.
    m_fields->setFormFields(m_shownFields);
    m_fields->setAnswers(m_ctl->form().fields);
    // Connected after the answers are filled in, so that filling them here cannot come back as an
    // edit. Later fillings, from `showSeeded`, are held back by the flag.
    connect(m_fields, &CustomerFieldsEditor::answersChanged, m_ctl, [this](const Json &answers) {
        if (!m_seeding)
            m_ctl->setFieldValues(answers);
    });
}

void CustomerDetailView::setCloseIcon(const QIcon &icon)
{
    m_closeIcon = icon;
    // The view has two close buttons, one for the state without a detail and one in the header,
    // and both must carry the same icon whichever is on screen.
    for (QToolButton *b : {m_noDetailClose, m_headerClose})
        if (b)
            b->setIcon(icon);
}

// Follows the same condition as `refresh`: the header's button belongs to a loaded detail, the
// other one to the placeholder and the error notice.
QToolButton *CustomerDetailView::closeButton() const
{
    return m_ctl->detail() ? m_headerClose : m_noDetailClose;
}

// Creates the whole widget tree once. The root holds two boxes, `m_noDetail` and `m_detailBox`,
// and `refresh` shows exactly one of them. What depends on the record, such as the identity, the
// booking rows and the figures, starts empty and is filled by the refresh methods.
void CustomerDetailView::build()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Without a detail: the close button over the placeholder or the error notice.
    m_noDetail = new QWidget(this);
    auto *noDetail = new QVBoxLayout(m_noDetail);
    noDetail->setContentsMargins(16, 12, 16, 16);
    noDetail->setSpacing(12);
    auto *closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    m_noDetailClose = iconButton(m_closeIcon, tr("關閉"), 20, m_noDetail);
    connect(m_noDetailClose, &QToolButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    closeRow->addWidget(m_noDetailClose);
    noDetail->addLayout(closeRow);
    m_skeleton = new QWidget(m_noDetail);
    auto *skeleton = new QVBoxLayout(m_skeleton);
    skeleton->setContentsMargins(0, 0, 0, 0);
    skeleton->setSpacing(16);
    auto *skHeader = new QHBoxLayout;
    skHeader->setSpacing(14);
    skHeader->addWidget(new Skeleton(60, 60, 30, m_skeleton));
    auto *skLines = new QVBoxLayout;
    skLines->setSpacing(8);
    skLines->addWidget(new Skeleton(180, 20, 6, m_skeleton));
    skLines->addWidget(new Skeleton(120, 14, 6, m_skeleton));
    skLines->addWidget(new Skeleton(220, 22, 11, m_skeleton));
    skHeader->addLayout(skLines, 1);
    skeleton->addLayout(skHeader);
    skeleton->addWidget(new SkeletonCard(2, std::nullopt, m_skeleton));
    skeleton->addWidget(new SkeletonCard(3, std::nullopt, m_skeleton));
    skeleton->addStretch(1);
    noDetail->addWidget(m_skeleton, 1);
    // Kept so that `showError` can add its notice to this column later, below the close button.
    m_noDetailColumn = noDetail;
    root->addWidget(m_noDetail, 1);

    // With a detail: the header (fixed or scrolling), the sections, the save bar.
    m_detailBox = new QWidget(this);
    auto *detail = new QVBoxLayout(m_detailBox);
    detail->setContentsMargins(0, 0, 0, 0);
    detail->setSpacing(0);
    m_fixedHost = new QVBoxLayout;
    m_fixedHost->setContentsMargins(0, 0, 0, 0);
    detail->addLayout(m_fixedHost);
    m_scroll = new QScrollArea(m_detailBox);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The list follows the width of the viewport, so the sections wrap and regroup instead of
    // growing sideways; this is what allows the horizontal scroll bar to be off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget;
    list->setAutoFillBackground(false);
    m_sections = new QVBoxLayout(list);
    m_sections->setContentsMargins(0, 0, 0, 24);
    m_sections->setSpacing(0);
    m_scroll->setWidget(list);
    m_scroll->viewport()->setAutoFillBackground(false);
    detail->addWidget(m_scroll, 1);

    // Header.
    m_headerView = new HeaderView;
    m_header = m_headerView;
    auto *header = new QVBoxLayout(m_header);
    header->setContentsMargins(20, 18, 16, 14);
    header->setSpacing(12);
    // Holds only the close button for now. `refreshHeader` puts the identity in front of it at
    // index 0 and gives it the free width.
    m_identityRow = new QHBoxLayout;
    m_identityRow->setSpacing(8);
    header->addLayout(m_identityRow);
    m_headerClose = iconButton(m_closeIcon, tr("關閉"), 20, m_header);
    m_identityRow->addWidget(m_headerClose, 0, Qt::AlignTop);
    connect(m_headerClose, &QToolButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_message = filledButton(tr("傳訊息"), m_header);
    m_message->setIcon(lineIcon(Icon::chat));
    connect(m_message, &QPushButton::clicked, m_ctl, &CustomerDetailController::message);
    m_newBooking = outlinedButton(tr("新增預約"), m_header);
    m_newBooking->setIcon(lineIcon(Icon::calendar));
    connect(m_newBooking, &QPushButton::clicked, m_ctl, &CustomerDetailController::newBooking);
    m_more = iconButton(lineIcon(Icon::menu), tr("更多"), 20, m_header);
    m_menu = new QMenu(m_more);
    // What the member may do is asked once, while building; `refresh` does not look at it again.
    // The menu entries, the buttons and their places in the row all rest on these answers.
    if (m_ctl->canMerge())
        connect(m_menu->addAction(lineIcon(Icon::people), tr("合併重複顧客…")), &QAction::triggered, m_ctl,
                [this] { startDetached(m_ctl->merge(), "customer merge"); });
    if (m_ctl->canDelete()) {
        QAction *remove = m_menu->addAction(lineIcon(Icon::trash, currentTheme().scheme.error), tr("刪除顧客"));
        connect(remove, &QAction::triggered, m_ctl, [this] { startDetached(m_ctl->deleteCustomer(), "customer delete"); });
    }
    // The button works as a toggle: a click while the menu is open closes it instead of opening it
    // again.
    connect(m_more, &QToolButton::clicked, this, [this] {
        if (m_menu->isVisible())
            m_menu->close();
        else
            popupBelow(m_menu, m_more);
    });
    m_message->setVisible(m_ctl->canMessage());
    m_newBooking->setVisible(m_ctl->canNewBooking());
    m_more->setVisible(m_ctl->canMerge() || m_ctl->canDelete());
    if (m_ctl->canMessage())
        actions->addWidget(m_message, 1);
    if (m_ctl->canNewBooking())
        actions->addWidget(m_newBooking, 1);
    // With neither of the two wide buttons nothing would fill the row, so a stretch keeps the menu
    // button at its right end.
    if (!m_ctl->canMessage() && !m_ctl->canNewBooking())
        actions->addStretch(1);
    actions->addWidget(m_more);
    header->addLayout(actions);

    // Sections.
    m_statsHost = new QWidget;
    auto *statsLayout = new QVBoxLayout(m_statsHost);
    statsLayout->setContentsMargins(20, 16, 20, 8);
    m_sections->addWidget(m_statsHost);

    // Gives a section the common side margins, appends it and returns it, so that the callers
    // whose section can be hidden, the custom fields and the LINE id, can keep a pointer to it.
    auto addSection = [this](CustomerSection *section) {
        section->setContentsMargins(20, 0, 20, 8);
        m_sections->addWidget(section);
        return section;
    };
    addSection(new CustomerSection(tr("基本資料"), lineIcon(Icon::person), buildBasicSection()));

    m_fieldsHost = new QWidget;
    new QVBoxLayout(m_fieldsHost);
    m_fieldsHost->layout()->setContentsMargins(0, 0, 0, 0);
    // The host's layout had to be made just before this call, as the editor is added to it.
    makeFieldsEditor();
    m_fieldsSection = addSection(new CustomerSection(tr("自訂欄位"), lineIcon(Icon::assignment), m_fieldsHost, nullptr,
                                                     tr("預約表單中設定為「存到顧客資料」的問題")));

    // The editor reports the whole new list and the controller stores it. The tags on show are set
    // by `refresh` when the record changes, so the editor starts with none.
    m_tags = new CustomerTagsEditor({}, [this](const QStringList &tags) { startDetached(m_ctl->setTags(tags), "customer tags"); },
                                    true, WorkspaceScope::of(m_ws) ? WorkspaceScope::of(m_ws)->customerTags() : nullptr);
    addSection(new CustomerSection(tr("標籤"), lineIcon(Icon::tag), m_tags));

    m_bookingsBox = new QWidget;
    new QVBoxLayout(m_bookingsBox);
    m_bookingsBox->layout()->setContentsMargins(0, 0, 0, 0);
    m_bookingsBox->layout()->setSpacing(8);
    m_recentOnly = mutedText(tr("顯示最近 50 筆"), TextRole::bodySmall, nullptr);
    // `mutedText` turns wrapping on; this note stands at the end of a title row and has to stay on
    // one line.
    m_recentOnly->setWordWrap(false);
    addSection(new CustomerSection(tr("預約"), lineIcon(Icon::calendar), m_bookingsBox, m_recentOnly));

    m_lineHost = new QWidget;
    new QVBoxLayout(m_lineHost);
    m_lineHost->layout()->setContentsMargins(0, 0, 0, 0);
    m_lineSection = addSection(new CustomerSection(tr("LINE userId"), lineIcon(Icon::badge), m_lineHost));

    auto *blockRow = new BlockRow;
    // Kept as a plain `QWidget` pointer because `BlockRow` is local to this file; `refresh` casts
    // it back to set its flag.
    m_blockRow = blockRow;
    auto *blockLayout = new QHBoxLayout(blockRow);
    blockLayout->setContentsMargins(14, 12, 14, 12);
    blockLayout->setSpacing(12);
    auto *blockText = new QVBoxLayout;
    blockText->setSpacing(4);
    blockText->addWidget(new KitText(tr("封鎖這位顧客"), textStyle(TextRole::titleSmall), blockRow));
    m_blockExplain = mutedText(QString(), TextRole::bodySmall, blockRow);
    blockText->addWidget(m_blockExplain);
    blockLayout->addLayout(blockText, 1);
    m_blockSwitch = new ToggleSwitch(tr("封鎖這位顧客"), blockRow);
    // A button has already flipped when `clicked` arrives, so the handler flips it back and then
    // asks for the change. On a customer who is not blocked, a click gives `checked` = true, the
    // switch returns to off and `setBlocked(true)` is started. If nothing comes of it the record
    // stays equal, `refresh` leaves the switch alone, and without the flip back it would show a
    // wrong state. `setChecked` does not emit `clicked`, so the handler cannot call itself.
    connect(m_blockSwitch, &ToggleSwitch::clicked, m_ctl, [this](bool checked) {
        // The switch shows the stored flag until the controller changes it.
        m_blockSwitch->setChecked(!checked);
        startDetached(m_ctl->setBlocked(checked), "customer block");
    });
    blockLayout->addWidget(m_blockSwitch, 0, Qt::AlignTop);
    addSection(new CustomerSection(tr("封鎖"), lineIcon(Icon::block), blockRow));

    m_footer = mutedText(QString(), TextRole::bodySmall, nullptr);
    // The UI font's figures are tabular already.
    m_footer->setContentsMargins(20, 16, 20, 0);
    m_sections->addWidget(m_footer);
    m_sections->addStretch(1);

    // Save bar.
    m_saveBar = new QWidget(m_detailBox);
    m_saveBar->setAutoFillBackground(true);
    // Snack bars rise above the save bar while it shows, so its two buttons stay reachable.
    ToastHost::keepClear(m_saveBar);
    auto *bar = new QHBoxLayout(m_saveBar);
    bar->setContentsMargins(20, 10, 16, 10);
    bar->setSpacing(10);
    // A tool button serves as a mere picture here: disabled and without focus, it takes neither
    // clicks nor a stop in the tab order.
    auto *editIcon = new QToolButton(m_saveBar);
    editIcon->setIcon(lineIcon(Icon::pencil));
    editIcon->setAutoRaise(true);
    editIcon->setEnabled(false);
    editIcon->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(editIcon);
    bar->addWidget(new KitText(tr("有尚未儲存的變更"), textStyle(TextRole::bodyMedium), m_saveBar), 1);
    m_revert = textButton(tr("還原"), m_saveBar);
    connect(m_revert, &QPushButton::clicked, m_ctl, &CustomerDetailController::revert);
    m_save = filledButton(tr("儲存"), m_saveBar);
    m_save->setToolTip(plainToolTip(shortcutComboText(u"S"_s)));
    connect(m_save, &QPushButton::clicked, m_ctl, [this] { startDetached(m_ctl->save(), "customer save"); });
    bar->addWidget(m_revert);
    bar->addWidget(m_save);
    detail->addWidget(m_saveBar);
    root->addWidget(m_detailBox, 1);
}

// Makes the inputs for name, phone, e-mail, birthday and note and connects each to its setter in
// the controller. They start empty; `showSeeded` fills them.
QWidget *CustomerDetailView::buildBasicSection()
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_name = new QLineEdit;
    m_name->setValidator(new TextLimitValidator(TextLimit(CustomerDetailController::kNameLimit), m_name));
    m_phone = new QLineEdit;
    // The clean-up function is what keeps letters out. The input hint on the next line only
    // advises input methods, such as an on-screen keyboard, and does not stop hardware keys or a
    // paste.
    m_phone->setValidator(new TextLimitValidator(TextLimit(0), m_phone, keepPhoneChars));
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_email = new QLineEdit;
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_birthday = new QLineEdit;
    m_birthday->setPlaceholderText(tr("YYYY-MM-DD 或 MM-DD"));
    m_pickBirthday = iconButton(lineIcon(Icon::calendar), tr("選擇日期"), 18);
    connect(m_pickBirthday, &QToolButton::clicked, this, [this] { startDetached(pickBirthday(), "birthday picker"); });
    m_birthdayError = new KitText(QString(), textStyle(TextRole::bodySmall));
    m_birthdayError->setWordWrap(true);
    m_birthdayError->setMaxLines(2);
    m_birthdayError->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    m_birthdayError->hide();

    m_basicBox = new QWidget(box);
    new QGridLayout(m_basicBox);
    m_basicBox->layout()->setContentsMargins(0, 0, 0, 0);
    static_cast<QGridLayout *>(m_basicBox->layout())->setHorizontalSpacing(12);
    static_cast<QGridLayout *>(m_basicBox->layout())->setVerticalSpacing(12);
    // The order in this list is the order on screen: in two columns, name and phone share the
    // first row, e-mail and birthday the second. The birthday cell also carries the picker button
    // and the error line.
    m_inputCells = {inputCell(tr("姓名"), m_name), inputCell(tr("電話"), m_phone), inputCell(tr("Email"), m_email),
                    inputCell(tr("生日"), m_birthday, m_pickBirthday, m_birthdayError)};
    // The number of columns depends on the width of this box itself, which can change without the
    // code here being called, so its resize events are watched.
    m_basicBox->installEventFilter(this);
    placeInputs();
    column->addWidget(m_basicBox);

    m_note = new LimitedTextEdit(TextLimit(CustomerDetailController::kNoteLimit));
    m_note->setPlaceholderText(tr("例如：偏好週末、對某成分過敏…"));
    m_note->setLineRange(2, 6);
    auto *noteCell = new QWidget(box);
    auto *noteColumn = new QVBoxLayout(noteCell);
    noteColumn->setContentsMargins(0, 0, 0, 0);
    noteColumn->setSpacing(4);
    auto *noteLabel = new KitText(tr("備註"), textStyle(TextRole::labelMedium), noteCell);
    noteLabel->setBuddy(m_note);
    m_note->setAccessibleName(tr("備註"));
    noteColumn->addWidget(noteLabel);
    noteColumn->addWidget(m_note);
    auto *counter = new TextLimitCounter(m_note, noteCell);
    noteColumn->addWidget(counter, 0, Qt::AlignRight);
    column->addWidget(noteCell);

    // `textChanged` also fires when code sets the text, hence the check of `m_seeding` in this and
    // the following handlers: what `showSeeded` writes came from the form and must not go back
    // into it as an edit.
    connect(m_name, &QLineEdit::textChanged, m_ctl, [this](const QString &t) {
        if (!m_seeding)
            m_ctl->setName(t);
    });
    connect(m_phone, &QLineEdit::textChanged, m_ctl, [this](const QString &t) {
        if (!m_seeding)
            m_ctl->setPhone(t);
    });
    connect(m_email, &QLineEdit::textChanged, m_ctl, [this](const QString &t) {
        if (!m_seeding)
            m_ctl->setEmail(t);
    });
    connect(m_birthday, &QLineEdit::textChanged, m_ctl, [this](const QString &t) {
        if (!m_seeding)
            m_ctl->setBirthday(t);
    });
    connect(m_note, &QPlainTextEdit::textChanged, m_ctl, [this] {
        if (!m_seeding)
            m_ctl->setNote(m_note->toPlainText());
    });
    return box;
}

// Arranges the input cells in two columns from a width of `kTwoInputsFrom` on, else in one.
void CustomerDetailView::placeInputs()
{
    auto *grid = static_cast<QGridLayout *>(m_basicBox->layout());
    const int width = m_basicBox->width() > 0 ? m_basicBox->width() : m_basicBox->sizeHint().width();
    const bool two = width >= kTwoInputsFrom;
    // Leaves the grid alone while the arrangement stays the same, so a resize does not rebuild it
    // at every step. The count makes the first call go through: the grid is still empty then,
    // whatever `m_twoColumns` says.
    if (two == m_twoColumns && grid->count() == m_inputCells.size())
        return;
    m_twoColumns = two;
    for (QWidget *cell : std::as_const(m_inputCells))
        grid->removeWidget(cell);
    // The fourth cell, i = 3, goes to row 1, column 1 with two columns, and to row 3, column 0
    // with one.
    for (int i = 0; i < m_inputCells.size(); ++i)
        grid->addWidget(m_inputCells[i], two ? i / 2 : i, two ? i % 2 : 0, Qt::AlignTop);
    grid->setColumnStretch(0, 1);
    // The second column keeps its settings even when it is empty, so its stretch has to be set
    // back to 0, or it would take half of the width in the one-column arrangement.
    grid->setColumnStretch(1, two ? 1 : 0);
}

bool CustomerDetailView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_basicBox && event->type() == QEvent::Resize)
        placeInputs();
    // The event is only observed: it goes on to the base class, and the box still handles its own
    // resize.
    return QWidget::eventFilter(watched, event);
}

void CustomerDetailView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeHeader();
}

// Read from the header's parent instead of a flag of its own, so it cannot disagree with where the
// header is. It is false too while the header has no parent yet.
bool CustomerDetailView::headerFixed() const { return m_header->parentWidget() == m_detailBox; }

// Puts the header above the scroll area in a tall window, so that it stays in view, and as the
// first item inside the scrolling list in a low one, so that the sections keep enough room. It is
// called on each resize of the view and at the end of `refresh`.
void CustomerDetailView::placeHeader()
{
    // The height of the whole window decides, not that of the view.
    const int windowHeight = window() ? window()->height() : height();
    const bool fixed = windowHeight >= kFixedHeaderFrom;
    // The parent check matters for the first call: a header without a parent counts as not fixed,
    // so in a low window both sides would be equal and it would never be placed.
    if (fixed == headerFixed() && m_header->parentWidget())
        return;
    if (fixed) {
        // The header leaves one layout before it enters the other. On the first call it is in
        // neither, and removing it then does nothing.
        m_sections->removeWidget(m_header);
        m_header->setParent(m_detailBox);
        m_fixedHost->addWidget(m_header);
    } else {
        m_fixedHost->removeWidget(m_header);
        m_header->setParent(m_sections->parentWidget());
        m_sections->insertWidget(0, m_header);
    }
    // `setParent` hides a widget, so the header must be shown again after each move.
    m_header->show();
}

// Reads the labels back from the pills in the header. Visibility is taken relative to the header,
// so the answer holds even while the view or its window is hidden.
QStringList CustomerDetailView::pillLabels() const
{
    QStringList labels;
    for (StatusPill *pill : m_header->findChildren<StatusPill *>())
        if (pill->isVisibleTo(m_header))
            labels << pill->label();
    return labels;
}

// Finds the line by the object name `refreshHeader` gives it. The result is empty when the
// customer has no LINE name of their own to show, as the line is not created then.
QString CustomerDetailView::lineNameLine() const
{
    const auto *line = m_header->findChild<KitText *>(u"lineName"_s);
    return line && line->isVisibleTo(m_header) ? line->text() : QString();
}

void CustomerDetailView::refreshHeader(const Customer &c)
{
    m_headerView->label = c.label();
    // The identity is made again for the record shown.
    delete m_identityBox;
    // The old box is deleted at once, not later, so that the searches in `pillLabels` and
    // `lineNameLine` cannot find its widgets beside the new ones.
    m_identityBox = new QWidget(m_header);
    auto *identity = new QHBoxLayout(m_identityBox);
    identity->setContentsMargins(0, 0, 0, 0);
    identity->setSpacing(14);
    m_identityRow->insertWidget(0, m_identityBox, 1);
    identity->addWidget(new AvatarRing(c.label(), c.pictureUrl, m_ws ? m_ws->nam() : nullptr, m_identityBox), 0, Qt::AlignTop);
    auto *text = new QVBoxLayout;
    text->setSpacing(4);
    auto *name = new KitText(c.label(), textStyle(TextRole::titleLarge), m_identityBox);
    name->setMaxLines(1);
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->addWidget(name);
    // The LINE name gets its own line only if it adds something: not when it is empty or already
    // serves as the label above.
    if (!c.displayName.isEmpty() && c.displayName != c.label()) {
        auto *lineName = mutedText(tr("LINE：") + c.displayName, TextRole::bodySmall, m_identityBox);
        lineName->setObjectName(u"lineName"_s);
        lineName->setMaxLines(1);
        text->addWidget(lineName);
    }
    auto *pills = new QHBoxLayout;
    pills->setSpacing(6);
    // The blocked pill is independent of the LINE state, of which exactly one pill is shown. A
    // blocked customer without a LINE id gets "已封鎖", "未綁定 LINE" and the source, in this order.
    if (c.blocked) {
        auto *pill = new StatusPill(tr("已封鎖"), StatusTone::danger, m_identityBox);
        pill->setIcon(lineIcon(Icon::block));
        pills->addWidget(pill);
    }
    if (c.lineUserId.isEmpty()) {
        pills->addWidget(new StatusPill(tr("未綁定 LINE"), StatusTone::neutral, m_header));
    } else {
        auto *pill = c.followed ? new StatusPill(tr("LINE 好友"), StatusTone::success, m_header)
                                : new StatusPill(tr("非好友／已封鎖官方帳號"), StatusTone::warning, m_identityBox);
        pill->setDot(true);
        pills->addWidget(pill);
    }
    pills->addWidget(new StatusPill(tr("來源：") + c.sourceLabel(), StatusTone::neutral, m_header));
    pills->addStretch(1);
    text->addLayout(pills);
    // Adding the nested layouts makes the pills children of `m_identityBox`, also those created
    // with the header as parent, so they are deleted with it the next time.
    identity->addLayout(text, 1);
    m_identityBox->show();
    // A message needs a LINE id to go to; without one the button stays visible but disabled.
    m_message->setEnabled(!c.lineUserId.isEmpty());
    // The background is tinted by the label set at the top of this method, and a plain member does
    // not cause a repaint.
    m_header->update();
}

// Rebuilds the booking lists and the statistics from scratch. A detail must be present, as it is
// read without a check; `refresh` calls this only after it has made sure of one.
void CustomerDetailView::refreshBookings()
{
    const CustomerDetail &d = *m_ctl->detail();
    auto *column = static_cast<QVBoxLayout *>(m_bookingsBox->layout());
    // Empties the column item by item. The spacing between the lists is an item without a widget,
    // hence the check. The widgets are deleted later, so one that is still handling an event is
    // not destroyed under it, while the layout item is freed here.
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    // The workspace's clock comes first and the system clock is the fallback; the cast gives both
    // branches one type. The time is read once, so that the two lists, the rows and the figures
    // all refer to the same moment.
    const Clock *clock = m_ws && m_ws->clock() ? static_cast<const Clock *>(m_ws->clock()) : SystemClock::instance();
    const QDateTime now = clock->now();
    // A list that has reached the limit may lack older bookings, so the note appears from exactly
    // that length on.
    m_recentOnly->setVisible(d.bookings.size() >= CustomerDetailController::kRecentBookings);
    auto addList = [&](const QString &title, const QList<UpcomingBooking> &list, const QString &none) {
        column->addWidget(new KitText(title, textStyle(TextRole::labelLarge)));
        if (list.isEmpty())
            column->addWidget(mutedText(none, TextRole::bodySmall, nullptr));
        for (const UpcomingBooking &b : list) {
            const qint64 id = b.id;
            // The row's action runs long after this call, when `b` and its list are gone. It
            // therefore holds the id by value and the workspace by a guarded pointer, which turns
            // null if the workspace is deleted.
            QPointer<WorkspaceController> guard(m_ws);
            column->addWidget(new CustomerBookingTile(b, [guard, id] { openBookingFromCustomer(guard, id); }, false, now));
        }
    };
    const QList<UpcomingBooking> upcoming = d.upcoming(now);
    const QList<UpcomingBooking> past = d.past(now);
    addList(tr("即將到來（") + QString::number(upcoming.size()) + tr("）"), upcoming, tr("沒有即將到來的預約"));
    column->addSpacing(8);
    addList(tr("預約紀錄（") + QString::number(past.size()) + tr("）"), past, tr("還沒有預約紀錄"));

    auto *stats = m_statsHost->layout();
    while (QLayoutItem *item = stats->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    stats->addWidget(new CustomerStatsGrid(d.customer, false, now));
}

// Shows the load error `text` with a retry button, or takes the notice away when there is none.
void CustomerDetailView::showError(const std::optional<QString> &text)
{
    // Nothing to do when the same text is already on show, or when there was none and is none now.
    // A repeated `changed` signal thus keeps the present notice and its button instead of making
    // them again.
    if (text == m_errorText && (m_errorState || !text))
        return;
    m_errorText = text;
    delete m_errorState;
    m_errorState = nullptr;
    m_retry = nullptr;
    if (!text)
        return;
    m_retry = outlinedButton(tr("重試"));
    m_retry->setIcon(lineIcon(Icon::refresh));
    connect(m_retry, &QPushButton::clicked, m_ctl, [this] { startDetached(m_ctl->load(), "customer load"); });
    EmptyState::Options options;
    options.action = m_retry;
    m_errorState = new EmptyState(lineIcon(Icon::person), tr("無法載入顧客資料"), *text, options, m_noDetail);
    m_noDetailColumn->addWidget(m_errorState, 1);
    m_errorState->show();
}

// Brings the widgets in line with the controller, at the start and after each `changed` signal. It
// may run at any time and repeatedly: costly parts are compared with the copies last shown, while
// cheap ones such as the save bar are simply set.
void CustomerDetailView::refresh()
{
    const std::optional<CustomerDetail> &d = m_ctl->detail();
    m_noDetail->setVisible(!d);
    m_detailBox->setVisible(d.has_value());
    if (!d) {
        // Without a detail it is either the placeholder, while loading, or the error notice; a
        // failure without a message gets a general text. Once there is a detail, loading is not
        // looked at here, so a reload does not hide the customer.
        m_skeleton->setVisible(m_ctl->loading());
        showError(m_ctl->loading() ? std::nullopt
                                   : std::optional<QString>(m_ctl->loadError().value_or(tr("未知錯誤"))));
        // Forgetting what was shown makes the next detail be drawn in full, even if it equals the
        // one before.
        m_shownCustomer.reset();
        m_shownBookings.reset();
        return;
    }
    const Customer &c = d->customer;
    if (!m_shownCustomer || *m_shownCustomer != c) {
        refreshHeader(c);
        m_tags->setTags(c.tags);
        m_blockSwitch->setChecked(c.blocked);
        static_cast<BlockRow *>(m_blockRow)->blocked = c.blocked;
        m_blockRow->update();
        // The box remembers its id in a dynamic property and is made again only for a different
        // one. An empty id leaves no box, and the section is hidden below.
        if (!m_lineBox || m_lineBox->property("userId").toString() != c.lineUserId) {
            delete m_lineBox;
            m_lineBox = nullptr;
            if (!c.lineUserId.isEmpty()) {
                m_lineBox = new LineUserIdBox(c.lineUserId, [this] { snack(tr("已複製 LINE userId"), false); }, m_lineHost);
                m_lineBox->setProperty("userId", c.lineUserId);
                m_lineHost->layout()->addWidget(m_lineBox);
            }
        }
        m_lineSection->setVisible(!c.lineUserId.isEmpty());
        m_footer->setText(tr("建立於 ") + fmtDateTime(c.createdAt) + tr(" · 更新於 ") + fmtDateTime(c.updatedAt));
    }
    // The figures come from the customer and the rows from the bookings, so a change of either
    // rebuilds both. `m_shownCustomer` must still hold the previous record here; it is updated
    // after this block for that reason.
    if (!m_shownCustomer || *m_shownCustomer != c || !m_shownBookings || *m_shownBookings != d->bookings) {
        m_shownBookings = d->bookings;
        refreshBookings();
    }
    m_shownCustomer = c;
    m_blockExplain->setText(m_ctl->blockedExplain());
    if (m_ctl->customFields() != m_shownFields) {
        m_shownFields = m_ctl->customFields();
        m_fields->setFormFields(m_shownFields);
    }
    // Checked after the form fields have been passed on, since they decide whether there are
    // questions. Without any, the whole section goes, title included.
    m_fieldsSection->setVisible(!m_fields->questions().isEmpty());
    const std::optional<QString> &birthdayError = m_ctl->birthdayError();
    m_birthdayError->setText(birthdayError.value_or(QString()));
    m_birthdayError->setVisible(birthdayError.has_value());
    const bool dirty = m_ctl->dirty();
    // The save bar exists for unsaved changes only. While a save runs it stays, with both buttons
    // disabled, so neither a second save nor a revert can be started from it.
    m_saveBar->setVisible(dirty);
    m_revert->setEnabled(!m_ctl->saving());
    m_save->setEnabled(!m_ctl->saving());
    setButtonBusy(m_save, m_ctl->saving());
    // Gives the header its place when the first detail arrives; until then it may have no parent
    // at all.
    placeHeader();
}

// Writes the controller's form into the inputs. The flag must span all of the writing, including
// the custom fields, and be cleared at the end, or later typing would not reach the controller.
void CustomerDetailView::showSeeded()
{
    m_seeding = true;
    const CustomerForm &form = m_ctl->form();
    // Equal text is left alone, here and below, because setting it again would move the cursor to
    // the end and drop the undo history.
    if (m_name->text() != form.name)
        m_name->setText(form.name);
    if (m_phone->text() != form.phone)
        m_phone->setText(form.phone);
    if (m_email->text() != form.email)
        m_email->setText(form.email);
    if (m_birthday->text() != form.birthday)
        m_birthday->setText(form.birthday);
    if (m_note->toPlainText() != form.note)
        m_note->setPlainText(form.note);
    m_fields->setAnswers(form.fields);
    m_seeding = false;
}

// Lets the user pick the birthday from a calendar that opens at the date typed so far, if it is a
// full one, else at 1 January thirty years back: on 10 June 2025 that is 1995-01-01.
QCoro::Task<void> CustomerDetailView::pickBirthday()
{
    QPointer<CustomerDetailView> self(this);
    const Clock *clock = m_ws && m_ws->clock() ? static_cast<const Clock *>(m_ws->clock()) : SystemClock::instance();
    const QDate today = clock->now().date();
    QDate initial(today.year() - 30, 1, 1);
    // A normalized length of 10 means year, month and day. A birthday without a year is shorter
    // and cannot tell the calendar where to open, so the default stays.
    if (const std::optional<QString> norm = CustomerDetailController::normBirthday(m_birthday->text());
        norm && norm->size() == 10) {
        const QDate typed = QDate::fromString(*norm, u"yyyy-MM-dd"_s);
        if (typed.isValid())
            initial = typed;
    }
    const QDate first(1920, 1, 1);
    // The picker's range runs from 1920 to today, and the starting date has to lie within it: a
    // typed 1900-05-01 opens at 1920-01-01.
    initial = std::clamp(initial, first, today);
    DatePickerDialog *picker = openDatePicker(this, tr("選擇生日"), first, initial, today, today);
    const std::optional<QDate> chosen = co_await answerOf(picker);
    // The view may be deleted while the picker is open, so the guard is tested before any member
    // is touched. No chosen date leaves the field as it was.
    if (!self || !chosen)
        co_return;
    // Set without `m_seeding`, so the field's change handler passes the date to the controller
    // just as if it had been typed.
    m_birthday->setText(chosen->toString(u"yyyy-MM-dd"_s));
}

// The texts are taken by value, here and in the next two questions, so that they live in the
// coroutine's frame during the wait. Nothing of the view is used once the answer is in.
QCoro::Task<bool> CustomerDetailView::confirmBlock(QString label, QString explanation)
{
    co_return co_await answerOf(askBlockCustomer(this, label, explanation));
}

QCoro::Task<bool> CustomerDetailView::confirmDelete(QString label)
{
    co_return co_await answerOf(askDeleteCustomer(this, label));
}

QCoro::Task<bool> CustomerDetailView::confirmDeleteBookings(QString label, QString body)
{
    co_return co_await answerOf(askDeleteCustomerBookings(this, label, body));
}

// The merge dialog gets its own copy of the API and of the current record, and the id it answers
// with is passed on unchanged.
QCoro::Task<std::optional<qint64>> CustomerDetailView::mergeWith(Customer current)
{
    co_return co_await answerOf(openMergeCustomerDialog(this, m_api, current));
}

// Without an action, the snack bar goes by itself after the usual time.
void CustomerDetailView::snack(const QString &text, bool error)
{
    showCustomerSnack(this, text, std::nullopt, error);
}

} // namespace tovalia

#include "moc_customer_detail_view.cpp"
