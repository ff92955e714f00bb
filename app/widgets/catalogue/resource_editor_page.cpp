/*
 * Lets the user create or edit one bookable resource: its details and the hours it can be booked.
 * Choices live in a few fields and in the widgets themselves; most handlers change a field and
 * call sync(), which brings the page in line with the current state. draft() gathers the input
 * into a Resource, and comparing it with the last stored one tells whether there is unsaved work.
 * Saving sends the resource first, because the schedule is stored under its id, then the schedule.
 * The page can be destroyed during a request, so coroutines that use it again afterwards check a
 * guarded pointer first.
 */
#include "widgets/catalogue/resource_editor_page.h"

#include "core/open_request.h"
#include "core/task_util.h"
#include "models/booking/booking_format.h"
#include "models/booking/booking_store.h"
#include "models/catalogue/resource_draft.h"
#include "models/line_user_ids.h"
#include "models/nav_models.h"
#include "models/staff/staff_api.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/booking/booking_dialogs.h"
#include "widgets/catalogue/booking_editor_page.h"
#include "widgets/booking/booking_form_kit.h"
#include "widgets/catalogue/booking_line_ids_field.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/schedule/schedule_editor.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/shell_page_stack.h"
#include "widgets/common/text_limit.h"
#include "widgets/common/toggle_switch.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// Item data of the staff drop-down: the muted note at the right, and the staff member's id. The
// "not linked" entry carries no id, which the activated handler reads as no link.
constexpr int kNoteRole = Qt::UserRole + 1;
constexpr int kIdRole = Qt::UserRole + 2;

// An exception_ptr cannot be inspected directly, so it is rethrown to reach the std::exception
// inside. The pointer must not be null, which the callers check. Anything thrown that is no
// std::exception goes through the same formatter with an empty message.
QString errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return bookingErrorText(e);
    } catch (...) {
        return bookingErrorText(std::runtime_error(""));
    }
}

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a type is added. The last return covers values outside the enumeration.
QString nameHintFor(ResourceType type)
{
    switch (type) {
    case ResourceType::staff:
        return QCoreApplication::translate("ResourceEditorPage", "例如：") + u"小芸"_s
            + QCoreApplication::translate("ResourceEditorPage", " 設計師");
    case ResourceType::room:
        return QCoreApplication::translate("ResourceEditorPage", "例如：A 包廂（4 人）");
    case ResourceType::seat:
        return QCoreApplication::translate("ResourceEditorPage", "例如：吧台座位");
    case ResourceType::equipment:
        return QCoreApplication::translate("ResourceEditorPage", "例如：雷射儀器 1 號");
    case ResourceType::other:
        return QCoreApplication::translate("ResourceEditorPage", "例如：1 號球場");
    }
    return {};
}

// The order of the type chips. A chip's index in m_typeChips is its type's index here; sync() and
// typeChip() rely on that.
const QList<ResourceType> &typeOrder()
{
    static const QList<ResourceType> order{ResourceType::staff, ResourceType::room, ResourceType::seat,
                                           ResourceType::equipment, ResourceType::other};
    return order;
}

// A round colour swatch: its colour, and while chosen a ring and a white check.
class Swatch final : public QAbstractButton {
public:
    // The diameter of the dot alone. The widget is 6 px larger each way, 38 by 38, which leaves 3
    // px around the dot for the ring.
    static constexpr int kSize = 32;

    // The button has no text, so the colour's string serves as tooltip and as the name for screen
    // readers. No group makes the swatches exclusive; sync() sets which one is checked.
    Swatch(const QString &color, QWidget *parent) : QAbstractButton(parent), m_color(color)
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setToolTip(color);
        setAccessibleName(color);
        setFixedSize(kSize + 6, kSize + 6);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF dot(3, 3, kSize, kSize);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(m_color));
        p.drawEllipse(dot);
        if (isChecked()) {
            // A pen 2.5 wide is centred on its path, so moving the path out by 1.25 makes the ring
            // run from the dot's edge to 2.5 px outside it, within the 3 px margin.
            p.setPen(QPen(t.scheme.onSurface, 2.5));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(dot.adjusted(-1.25, -1.25, 1.25, 1.25));
            paintLineIcon(p, Icon::check, dot.adjusted(8, 8, -8, -8), Qt::white);
        }
        // A veil of the surface colour at 40 % dims the dot. It covers just the dot, so the ring
        // of the chosen colour stays readable while a save runs.
        if (!isEnabled()) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(t.scheme.surface, 0.4));
            p.drawEllipse(dot);
        }
    }

private:
    QString m_color;
};

// The drop-down's entries with their muted note at the right; disabled ones in the disabled colour.
class StaffItemDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The base class paints the entry in a rectangle shortened by the note's width, so a long name
    // cannot run under the note. The width includes 16 px of air: a 60 px note reserves 76, is
    // right-aligned in the first 68 of them, and so keeps 8 px on both sides.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        const QString note = index.data(kNoteRole).toString();
        const QFont small = appFont(textStyle(TextRole::bodySmall));
        const int noteWidth = note.isEmpty() ? 0 : QFontMetrics(small).horizontalAdvance(note) + 16;
        opt.rect.setRight(opt.rect.right() - noteWidth);
        QStyledItemDelegate::paint(painter, opt, index);
        if (note.isEmpty())
            return;
        painter->save();
        painter->setFont(small);
        painter->setPen(currentScheme().onSurfaceVariant);
        painter->drawText(QRect(option.rect.right() - noteWidth, option.rect.top(), noteWidth - 8, option.rect.height()),
                          Qt::AlignVCenter | Qt::AlignRight, note);
        painter->restore();
    }

    // Adds the same text width plus 16 that paint() reserves; the two must change together, or the
    // entry's text gets cut. Expanding to a width of 0 leaves the width alone and just sets a
    // minimum height of 32.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QString note = index.data(kNoteRole).toString();
        if (!note.isEmpty())
            size.rwidth() += QFontMetrics(appFont(textStyle(TextRole::bodySmall))).horizontalAdvance(note) + 16;
        return size.expandedTo(QSize(0, 32));
    }
};

// A free function with the store passed by value: the coroutine keeps its own guarded pointer and
// does not depend on the page, which may close before the list arrives. Nothing is touched after
// the wait; the page learns of the list through the store's changed signal.
QCoro::Task<void> loadStaffList(QPointer<BookingStore> store)
{
    if (store)
        co_await store->loadStaff();
}

KitText *mutedText(const QString &text, QWidget *parent, int maxLines = 0)
{
    auto *label = new KitText(text, textStyle(TextRole::bodySmall), parent);
    label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    label->setMaxLines(maxLines);
    return label;
}

} // namespace

// m_saved and m_opened start out equal but part later: m_saved becomes what the store returns
// after a save, while m_opened keeps the state at opening. A resource without an id counts as new,
// so a prefilled one can be passed in. `type` matters just when no resource is given, and falls
// back to staff.
ResourceEditorPage::ResourceEditorPage(BookingStore *store, std::optional<Resource> resource,
                                       std::optional<ResourceType> type, const Clock *clock, QWidget *parent)
    : QWidget(parent), m_store(store), m_clock(clock), m_saved(resource), m_opened(resource),
      m_isNew(!resource || !resource->id), m_staffSupported(store && store->ws() && staffSupported(*store->ws())),
      m_type(resource ? resource->type : type.value_or(ResourceType::staff))
{
    setObjectName(u"resource-editor"_s);
    if (resource) {
        m_capacity = resource->capacity;
        m_color = resource->color;
        m_active = resource->active;
        m_staffId = resource->staffMemberId;
    } else {
        m_color = suggestResourceColor(store ? store->resources() : QList<Resource>{});
    }
    // Must exist before buildScheduleSection(), which hands it to the schedule editor.
    m_schedule = new ScheduleController(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_frame = new BookingEditorScaffold(this);
    layout->addWidget(m_frame);
    m_frame->setSubtitle(resource ? resource->name : QString());
    m_frame->setOnSave([this] { startSave(); });
    connect(m_frame, &BookingEditorScaffold::popped, this, [this] { close(std::nullopt); });

    QWidget *basic = buildBasicSection();
    QWidget *schedule = buildScheduleSection();
    m_frame->setSections({{tr("基本資料"), lineIcon(Icon::info), basic, {}},
                          {tr("可預約時段"), lineIcon(Icon::schedule), schedule, {}}});

    // Connected after both sections are built, because sync() uses their widgets without checking
    // them.
    connect(m_schedule, &ScheduleController::changed, this, &ResourceEditorPage::sync);
    if (m_store)
        connect(m_store, &BookingStore::changed, this, &ResourceEditorPage::sync);
    if (m_staffSupported && m_store)
        startDetached(loadStaffList(m_store), "resource editor staff");
    // A new resource has no stored schedule to load, so just the shop's hours are requested for
    // the preview. For an existing one loadSchedule() also sees to the shop's hours.
    if (m_isNew) {
        // Not part of the baseline: a new resource's page has unsaved work from the start.
        m_schedule->update([](ScheduleDraft &draft) { draft.ruleSets << defaultResourceRuleSet(); });
        startDetached(loadShopHours(), "resource editor shop hours");
    } else {
        startDetached(loadSchedule(), "resource schedule");
    }
    // The build functions leave several texts, visibilities and the capacity stepper unset; this
    // first pass fills them in.
    sync();
    // A new resource starts at its name, also one that may be linked to a staff member.
    if (m_isNew)
        QMetaObject::invokeMethod(m_name, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
}

// The schedule controller is a child, deleted by the base class after this class's own members are
// gone. Disconnecting first keeps a late signal from it or from the store from running sync() on a
// half-destroyed page.
ResourceEditorPage::~ResourceEditorPage()
{
    m_schedule->disconnect(this);
    if (m_store)
        m_store->disconnect(this);
}

// Builds the blocks for both cases, a linked staff member and a resource with its own name and
// LINE ids. They are built once and sync() shows or hides them, so text typed in a hidden field
// survives a change of type.
QWidget *ResourceEditorPage::buildBasicSection()
{
    auto *body = new QWidget;
    m_basicLayout = new QVBoxLayout(body);
    m_basicLayout->setContentsMargins(0, 0, 0, 0);
    m_basicLayout->setSpacing(18);

    // Type
    auto *typeBlock = new QWidget(body);
    auto *typeColumn = new QVBoxLayout(typeBlock);
    typeColumn->setContentsMargins(0, 0, 0, 0);
    typeColumn->setSpacing(0);
    typeColumn->addWidget(new BookingFieldLabel(tr("類型"), tr("只影響分組與圖示，預約規則都一樣。"), typeBlock));
    auto *chips = new QWidget(typeBlock);
    auto *flow = new FlowLayout(chips, 8, 8);
    for (ResourceType t : typeOrder()) {
        QPushButton *chip = outlinedButton(labelOf(t), chips);
        chip->setIcon(resourceTypeIcon(t));
        chip->setCheckable(true);
        chip->setAccessibleName(labelOf(t));
        // Uses clicked, which setChecked() does not emit, so sync() can set the chips without
        // coming back here. Clicking the chosen chip unchecks it for a moment; sync() checks it
        // again.
        connect(chip, &QPushButton::clicked, this, [this, t] {
            m_type = t;
            sync();
        });
        flow->addWidget(chip);
        m_typeChips << chip;
    }
    typeColumn->addWidget(chips);
    m_basicLayout->addWidget(typeBlock);

    // Staff
    m_staffRow = new QWidget(body);
    auto *staffColumn = new QVBoxLayout(m_staffRow);
    staffColumn->setContentsMargins(0, 0, 0, 0);
    staffColumn->setSpacing(6);
    staffColumn->addWidget(new BookingFieldLabel(
        tr("員工"), tr("從員工名單選擇這位人員是誰：名稱跟著員工姓名，預約通知用員工名單的開關。"), m_staffRow));
    m_staffPicker = new QComboBox(m_staffRow);
    m_staffPicker->setAccessibleName(tr("員工"));
    // syncStaffPicker() casts the model back without a check, so it has to remain a
    // QStandardItemModel.
    m_staffPicker->setModel(new QStandardItemModel(m_staffPicker));
    m_staffPicker->setItemDelegate(new StaffItemDelegate(m_staffPicker));
    // activated reports choices of the user, not setCurrentIndex(), so selecting an entry from
    // code does not overwrite the name.
    connect(m_staffPicker, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_staffPicker->itemData(index, kIdRole);
        pickStaff(id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt);
    });
    staffColumn->addWidget(m_staffPicker);
    m_staffHelper = mutedText({}, m_staffRow, 2);
    staffColumn->addWidget(m_staffHelper);
    m_basicLayout->addWidget(m_staffRow);

    // Name
    auto *nameBlock = new QWidget(body);
    auto *nameColumn = new QVBoxLayout(nameBlock);
    nameColumn->setContentsMargins(0, 0, 0, 0);
    nameColumn->setSpacing(6);
    m_nameLabel = new KitText({}, textStyle(TextRole::labelMedium).withWeight(600), nameBlock);
    nameColumn->addWidget(m_nameLabel);
    m_name = new QLineEdit(nameBlock);
    m_name->setValidator(new TextLimitValidator(TextLimit(kMaxName), m_name));
    // Set before textChanged is connected: sync() would otherwise run here while most of the
    // page's widgets do not exist yet. The description below follows the same order.
    m_name->setText(m_opened ? m_opened->name : QString());
    m_lock = m_name->addAction(lineIcon(Icon::lock), QLineEdit::TrailingPosition);
    m_nameLabel->setBuddy(m_name);
    connect(m_name, &QLineEdit::textChanged, this, &ResourceEditorPage::sync);
    nameColumn->addWidget(m_name);
    m_nameError = new KitText({}, textStyle(TextRole::bodySmall), nameBlock);
    m_nameError->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    nameColumn->addWidget(m_nameError);
    m_nameHelper = mutedText(tr("名稱會跟著員工姓名，到「設定 › 員工名單」修改。"), nameBlock, 2);
    nameColumn->addWidget(m_nameHelper);
    m_basicLayout->addWidget(nameBlock);

    // Description
    auto *descBlock = new QWidget(body);
    auto *descColumn = new QVBoxLayout(descBlock);
    descColumn->setContentsMargins(0, 0, 0, 0);
    descColumn->setSpacing(6);
    auto *descLabel = new KitText(tr("說明（選填）"), textStyle(TextRole::labelMedium).withWeight(600), descBlock);
    descColumn->addWidget(descLabel);
    m_description = new LimitedTextEdit(TextLimit(kMaxDescription), descBlock);
    m_description->setAccessibleName(tr("說明（選填）"));
    m_description->setPlaceholderText(tr("例如：資深設計師，擅長染燙"));
    m_description->setPlainText(m_opened ? m_opened->description : QString());
    m_description->setLineRange(2, 3);
    connect(m_description, &QPlainTextEdit::textChanged, this, &ResourceEditorPage::sync);
    descColumn->addWidget(m_description);
    m_basicLayout->addWidget(descBlock);

    // Capacity and active
    m_stepperHolder = new QWidget;
    auto *stepperLayout = new QVBoxLayout(m_stepperHolder);
    stepperLayout->setContentsMargins(0, 0, 0, 0);
    auto *activeBlock = new QWidget;
    auto *activeRow = new QHBoxLayout(activeBlock);
    activeRow->setContentsMargins(0, 4, 0, 0);
    activeRow->setSpacing(12);
    auto *activeTexts = new QWidget(activeBlock);
    auto *activeColumn = new QVBoxLayout(activeTexts);
    activeColumn->setContentsMargins(0, 0, 0, 0);
    activeColumn->setSpacing(2);
    activeColumn->addWidget(new KitText(tr("可接受預約"), textStyle(TextRole::titleSmall), activeTexts));
    m_activeSubtitle = mutedText({}, activeTexts, 2);
    activeColumn->addWidget(m_activeSubtitle);
    activeRow->addWidget(activeTexts, 1);
    m_activeSwitch = new ToggleSwitch(tr("可接受預約"), activeBlock);
    m_activeSwitch->setChecked(m_active);
    connect(m_activeSwitch, &ToggleSwitch::toggled, this, [this](bool on) {
        m_active = on;
        sync();
    });
    activeRow->addWidget(m_activeSwitch, 0, Qt::AlignTop);
    m_basicLayout->addWidget(new BookingPair(m_stepperHolder, activeBlock, 460, body));

    // Notifications: the LINE ids of the resource, or the linked member's box.
    m_lineBlock = new QWidget(body);
    auto *lineColumn = new QVBoxLayout(m_lineBlock);
    lineColumn->setContentsMargins(0, 0, 0, 0);
    lineColumn->setSpacing(0);
    lineColumn->addWidget(new BookingFieldLabel(
        tr("預約通知"), tr("預約成功時通知這些 LINE 帳號（例如設計師本人）；顧客取消或改期也會通知。"), m_lineBlock));
    m_lineIds = new LineUserIdsField(
        m_opened ? lineIdsForEditing(m_opened->lineUserIds) : QString(), tr("通知對象的 LINE userId（選填）"),
        kMaxLineIds,
        tr("最多 10 個。對方要先加入官方帳號好友；userId 可在「收件匣」打開他的對話後，從顧客資料複製。需要在「系統設定 › "
           "LINE 通知」開啟「也通知被預約的資源」。"),
        lineIcon(Icon::bell), m_lineBlock);
    connect(m_lineIds, &LineUserIdsField::textChanged, this, &ResourceEditorPage::sync);
    lineColumn->addWidget(m_lineIds);
    m_basicLayout->addWidget(m_lineBlock);

    m_linkedBlock = new QWidget(body);
    auto *linkedColumn = new QVBoxLayout(m_linkedBlock);
    linkedColumn->setContentsMargins(0, 0, 0, 0);
    linkedColumn->setSpacing(0);
    linkedColumn->addWidget(new BookingFieldLabel(tr("預約通知"), {}, m_linkedBlock));
    m_linkedBox = new BookingEditorTintBox(m_linkedBlock);
    auto *boxRow = new QHBoxLayout(m_linkedBox);
    boxRow->setContentsMargins(14, 12, 10, 12);
    boxRow->setSpacing(10);
    m_linkedIcon = new KitIconView(lineIcon(Icon::bell), 20, [] { return currentScheme().primary; }, m_linkedBox);
    boxRow->addWidget(m_linkedIcon, 0, Qt::AlignTop);
    auto *boxTexts = new QWidget(m_linkedBox);
    auto *boxColumn = new QVBoxLayout(boxTexts);
    boxColumn->setContentsMargins(0, 0, 0, 0);
    boxColumn->setSpacing(2);
    m_linkedFirst = new KitText({}, textStyle(TextRole::bodyMedium).withWeight(600), boxTexts);
    m_linkedSecond = mutedText({}, boxTexts, 2);
    boxColumn->addWidget(m_linkedFirst);
    boxColumn->addWidget(m_linkedSecond);
    boxRow->addWidget(boxTexts, 1);
    m_staffListButton = textButton(tr("到員工名單"), m_linkedBox);
    connect(m_staffListButton, &QAbstractButton::clicked, this, &ResourceEditorPage::startGoStaffList);
    boxRow->addWidget(m_staffListButton, 0, Qt::AlignVCenter);
    linkedColumn->addWidget(m_linkedBox);
    m_basicLayout->addWidget(m_linkedBlock);

    // Colour
    auto *colorBlock = new QWidget(body);
    auto *colorColumn = new QVBoxLayout(colorBlock);
    colorColumn->setContentsMargins(0, 0, 0, 0);
    colorColumn->setSpacing(0);
    colorColumn->addWidget(new BookingFieldLabel(tr("代表色"), tr("用在日曆的欄位與清單，方便一眼分辨。"), colorBlock));
    auto *swatches = new QWidget(colorBlock);
    // Each swatch has 3 px of margin around its dot, so a gap of 4 between widgets gives 3 + 4 + 3
    // = 10 px between dots.
    auto *swatchFlow = new FlowLayout(swatches, 10 - 6, 10 - 6);
    // m_swatches keeps the order of resourceSwatchColors(); sync() compares the two index by
    // index.
    for (const QString &c : resourceSwatchColors()) {
        auto *swatch = new Swatch(c, swatches);
        connect(swatch, &QAbstractButton::clicked, this, [this, c] {
            m_color = c;
            sync();
        });
        swatchFlow->addWidget(swatch);
        m_swatches << swatch;
    }
    colorColumn->addWidget(swatches);
    m_basicLayout->addWidget(colorBlock);

    return new BookingFormSection(tr("基本資料"), {body}, tr("顧客在 LINE 選擇資源時會看到名稱與說明。"),
                                  lineIcon(Icon::info));
}

// The loading view and the editor share one column, and sync() adds an error view to it after a
// failed load. The load state decides which of the three is visible.
QWidget *ResourceEditorPage::buildScheduleSection()
{
    auto *body = new QWidget;
    m_scheduleLayout = new QVBoxLayout(body);
    m_scheduleLayout->setContentsMargins(0, 0, 0, 0);
    auto *loading = new BookingLoadingView(tr("載入時段中…"), body);
    loading->setFixedHeight(160);
    m_scheduleLoadingView = loading;
    m_scheduleLayout->addWidget(loading);
    m_scheduleEditor = new ScheduleEditor(m_schedule, m_clock, body);
    m_scheduleEditor->setPreviewTitle(tr("月曆預覽"));
    m_scheduleEditor->setEmptyMeansUnrestricted(false);
    m_scheduleLayout->addWidget(m_scheduleEditor);
    return new BookingFormSection(
        tr("可預約時段"), {body},
        tr("這個資源可以被預約的時間（例如設計師的上班時間、包廂的開放時間）。服務本身若另有時段限制，會取兩者重疊的部分；"
           "也不會超出全店營業時間。不設定＝跟隨全店營業時間。臨時休假請到「營業時間與店休」新增。"),
        lineIcon(Icon::schedule));
}

// Changing the type does not clear m_staffId; isLinked() and staffMember() ask here first.
// Switching from staff to room and back therefore brings the chosen link back.
bool ResourceEditorPage::canLink() const { return m_staffSupported && m_type == ResourceType::staff; }
bool ResourceEditorPage::isLinked() const { return canLink() && m_staffId.has_value(); }

// Looks in the store's list first. While the list is not loaded, or no longer has the member, the
// names stored with the opened resource stand in, provided the id is still the one it was opened
// with: names that came with member 7 must not be shown for member 9.
std::optional<StaffMember> ResourceEditorPage::staffMember() const
{
    if (!m_staffId || !canLink())
        return std::nullopt;
    if (m_store)
        if (std::optional<StaffMember> member = m_store->staffById(m_staffId))
            return member;
    if (m_opened && m_opened->staffMemberId == m_staffId && !m_opened->staffName.isEmpty()) {
        StaffMember m;
        m.id = *m_staffId;
        m.name = m_opened->staffName;
        m.lineName = m_opened->staffLineName;
        // Assumed values, as the resource carries just the member's names. syncLinked() therefore
        // states on or off in words just for a member found in the store's list.
        m.active = true;
        m.notifyBooking = true;
        return m;
    }
    return std::nullopt;
}

// Runs at every sync() through infoDirty(), so it has to stay cheap and free of side effects. It
// takes the texts as typed, and m_saved as the base, so a second save builds on what the first one
// stored.
Resource ResourceEditorPage::draft() const
{
    ResourceDraftInput in;
    in.active = m_active;
    in.base = m_saved;
    in.capacity = m_capacity;
    in.color = m_color;
    in.descriptionText = m_description->toPlainText();
    in.lineIdsText = m_lineIds->text();
    in.nameText = m_name->text();
    in.staff = staffMember();
    in.staffId = m_staffId;
    in.type = m_type;
    in.staffSupported = m_staffSupported;
    return buildResourceDraft(in);
}

bool ResourceEditorPage::infoDirty() const { return resourceInfoDirty(draft(), m_saved, m_staffId); }

// False while the schedule loads and after a failed load. isDirty() and save() then leave the
// schedule out, so hours that were not loaded are not overwritten by an empty editor.
bool ResourceEditorPage::scheduleReady() const { return !m_scheduleLoading && !m_scheduleError; }

// The last condition covers a resource that has not been stored yet: any text in the name field
// counts as unsaved work, even a single space.
bool ResourceEditorPage::isDirty() const
{
    return infoDirty() || (scheduleReady() && m_schedule->dirty()) || ((!m_saved || !m_saved->id) && !m_name->text().isEmpty());
}

// Null for a type that is not in typeOrder(), where indexOf gives -1.
QAbstractButton *ResourceEditorPage::typeChip(ResourceType type) const
{
    const int i = int(typeOrder().indexOf(type));
    return i >= 0 ? m_typeChips.value(i) : nullptr;
}

QString ResourceEditorPage::nameHint() const { return m_name->placeholderText(); }
// isVisible() is also false while a parent is hidden, so the result is empty until the page itself
// is on screen.
QString ResourceEditorPage::nameError() const { return m_nameError->isVisible() ? m_nameError->text() : QString(); }

// Brings the widgets in line with the state and can be run at any time once they are built. It
// does not write the name or description back, which would move the cursor while the user types.
// After close() it does nothing, as the page lives on until the event loop deletes it.
void ResourceEditorPage::sync()
{
    if (m_closed)
        return;
    const bool editable = !m_saving;
    m_frame->setTitle(m_isNew ? tr("新增") + labelOf(m_type) : tr("編輯資源"));
    m_frame->setIcon(resourceTypeIcon(m_type));
    m_frame->setDirty(isDirty());
    m_frame->setSaving(m_saving);
    m_frame->setError(m_error);

    for (int i = 0; i < m_typeChips.size(); ++i) {
        m_typeChips[i]->setChecked(typeOrder()[i] == m_type);
        m_typeChips[i]->setEnabled(editable);
    }

    m_staffRow->setVisible(canLink());
    if (canLink())
        syncStaffPicker();

    const bool linked = isLinked();
    m_nameLabel->setText(linked ? tr("名稱（跟著員工姓名）") : tr("名稱 *"));
    m_name->setAccessibleName(m_nameLabel->text());
    m_name->setReadOnly(linked);
    m_name->setEnabled(editable);
    m_lock->setVisible(linked);
    m_nameHelper->setVisible(linked);
    m_name->setPlaceholderText(nameHintFor(m_type));
    // The name is not marked as missing until the first attempt to save; from then on the mark
    // follows each keystroke. A linked resource takes its name from the staff member and is
    // exempt.
    const bool nameMissing = m_nameChecked && m_name->text().trimmed().isEmpty() && !linked;
    m_nameError->setText(nameMissing ? tr("請輸入名稱") : QString());
    m_nameError->setVisible(nameMissing);

    m_description->setEnabled(editable);
    rebuildStepper();
    m_activeSwitch->setChecked(m_active);
    m_activeSwitch->setEnabled(editable);
    m_activeSubtitle->setText(m_active ? tr("顧客可以預約") : tr("停用中：不會出現在可預約時段"));

    m_lineBlock->setVisible(!linked);
    m_linkedBlock->setVisible(linked);
    m_lineIds->setShowAllErrors(m_showAllLineErrors);
    m_lineIds->setEditingEnabled(editable);
    if (linked)
        syncLinked();

    for (int i = 0; i < m_swatches.size(); ++i) {
        // A stored colour that matches no swatch leaves them all unchecked and stays in m_color
        // until another is clicked.
        m_swatches[i]->setChecked(sameResourceColor(resourceSwatchColors()[i], m_color));
        m_swatches[i]->setEnabled(editable);
    }

    QString used;
    if (m_saved && m_saved->id && m_store) {
        const QStringList names = servicesUsingResource(m_store->services(), *m_saved->id);
        if (!names.isEmpty())
            used = tr("用於：") + names.join(u"、"_s) + tr("（到「服務項目」調整）");
    }
    // The hint is replaced when its text changes and otherwise left alone, as sync() runs for
    // every typed character. A resource without an id gives an empty text and so no hint.
    if (used != m_usedByText) {
        m_usedByText = used;
        delete m_usedBy;
        m_usedBy = nullptr;
        if (!used.isEmpty()) {
            m_usedBy = new BookingHint(used, lineIcon(Icon::link));
            m_basicLayout->addWidget(m_usedBy);
        }
    }

    m_scheduleLoadingView->setVisible(m_scheduleLoading);
    m_scheduleEditor->setVisible(scheduleReady());
    m_scheduleEditor->setEditingEnabled(editable);
    if (m_scheduleError && !m_scheduleErrorView) {
        auto *view = new BookingErrorView(errorText(m_scheduleError),
                                          [self = QPointer<ResourceEditorPage>(this)] {
                                              if (self)
                                                  startDetached(self->loadSchedule(), "resource schedule");
                                          });
        view->setFixedHeight(200);
        m_scheduleErrorView = view;
        m_scheduleLayout->addWidget(view);
    } else if (!m_scheduleError && m_scheduleErrorView) {
        // A retry calls loadSchedule(), which runs up to its first wait, this sync() included,
        // inside the view's own callback. Deleting the view at once would destroy it under that
        // callback, so it is hidden now and deleted later.
        m_scheduleErrorView->hide();
        m_scheduleErrorView->deleteLater();
        m_scheduleErrorView = nullptr;
    }
}

// The stepper is replaced rather than updated, and just when its value or its enabled state
// differs from what it was built with. The keyboard focus is read before the old one is deleted
// and given to the same step of the new one, so repeated key presses keep working.
void ResourceEditorPage::rebuildStepper()
{
    const bool editable = !m_saving;
    if (m_stepper && m_stepperValue == m_capacity && m_stepperEnabled == editable)
        return;
    const int focused = BookingStepperBase::focusedStep(qobject_cast<BookingStepperBase *>(m_stepper));
    delete m_stepper;
    const int n = int(m_capacity);
    const QString note = n == 1 ? tr("一次只接一組（例如一位設計師、一間包廂）")
                                : tr("同一時間最多 %1 組（例如 %1 張按摩床共用一個名稱）").arg(n);
    std::function<void(int)> onChanged;
    // Without a handler the stepper cannot change m_capacity while a save is running.
    if (editable)
        onChanged = [this](int value) {
            m_capacity = value;
            // Queued because sync() deletes the stepper whose callback is running. Going from 2 to
            // 3 sets m_capacity to 3 while m_stepperValue is still 2, so the queued sync() builds
            // a new stepper for 3.
            QMetaObject::invokeMethod(this, &ResourceEditorPage::sync, Qt::QueuedConnection);
        };
    auto *stepper = new BookingIntStepper(tr("同時可接幾組"), n, 1, kMaxCapacity, onChanged, tr("組"), note);
    m_stepperHolder->layout()->addWidget(stepper);
    m_stepper = stepper;
    m_stepperValue = m_capacity;
    m_stepperEnabled = editable;
    stepper->focusStep(focused);
}

// Collects the entries the drop-down should have, refills the model if they differ from the last
// ones, then selects the entry of m_staffId.
void ResourceEditorPage::syncStaffPicker()
{
    auto *model = static_cast<QStandardItemModel *>(m_staffPicker->model());
    const QList<StaffMember> members = m_store ? m_store->staff() : QList<StaffMember>{};
    const std::optional<StaffMember> current = staffMember();
    // The linked member is not in the store's list, because it is still loading or the member is
    // gone. An entry of its own keeps the link visible; without a known name it reads "員工 #7" for
    // id 7.
    const bool extra = m_staffId && std::none_of(members.begin(), members.end(),
                                                 [this](const StaffMember &m) { return m.id == *m_staffId; });

    struct Entry {
        QString text;
        QString note;
        std::optional<qint64> id;
        bool enabled = true;
    };
    QList<Entry> entries;
    entries << Entry{tr("不連結（手動輸入名稱）"), {}, std::nullopt, true};
    if (extra)
        entries << Entry{current ? current->label() : tr("員工 #%1").arg(*m_staffId), {}, m_staffId, true};
    const bool hasOwnId = m_saved && m_saved->id;
    const qint64 ownId = hasOwnId ? *m_saved->id : 0;
    for (const StaffMember &m : members) {
        QString text = m.label();
        if (!m.lineName.isEmpty() && m.lineName != text)
            text += tr("（LINE：%1）").arg(m.lineName);
        // A member linked to another resource can be seen but not chosen. While resource 5 is
        // edited, its own member stays selectable; for a new resource, any existing link counts as
        // elsewhere. Inactive members get a note but can still be chosen.
        const bool elsewhere = m.resourceId && (!hasOwnId || *m.resourceId != ownId);
        QString note;
        if (elsewhere)
            note = tr("已連結「%1」").arg(m.resourceName.isEmpty() ? tr("其他人員") : m.resourceName);
        else if (!m.active)
            note = tr("已停用");
        entries << Entry{text, note, m.id, !elsewhere};
    }

    // One string for the whole content, with control characters between fields and entries so that
    // neighbouring texts do not run together. Comparing it spares a refill at each keystroke,
    // which would also disturb an open drop-down.
    QString signature;
    for (const Entry &e : entries)
        signature += e.text + u'\x1f' + e.note + u'\x1f' + (e.id ? QString::number(*e.id) : QString()) + u'\x1f'
            + (e.enabled ? u"1"_s : u"0"_s) + u'\x1e';
    if (signature != m_staffSignature) {
        m_staffSignature = signature;
        const QSignalBlocker block(m_staffPicker);
        model->clear();
        for (const Entry &e : entries) {
            auto *item = new QStandardItem(e.text);
            item->setData(e.note, kNoteRole);
            if (e.id)
                item->setData(*e.id, kIdRole);
            item->setToolTip(e.note.isEmpty() ? e.text : e.text + u" "_s + e.note);
            if (!e.enabled)
                item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
            model->appendRow(item);
        }
    }
    // The first entry has no id and so matches an empty m_staffId. A set id has a match too, as a
    // member outside the list was added above.
    int index = 0;
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].id == m_staffId)
            index = i;
    {
        const QSignalBlocker block(m_staffPicker);
        m_staffPicker->setCurrentIndex(index);
    }
    m_staffPicker->setEnabled(!m_saving);

    // A load error comes before the hint about an empty list, and that hint waits until the list
    // has loaded, so an unfinished load is not reported as empty.
    QString helper;
    if (m_store && m_store->staffError())
        helper = tr("無法載入員工名單：") + errorText(m_store->staffError());
    else if (m_store && m_store->staffLoaded() && members.isEmpty())
        helper = tr("員工名單還是空的：到客服收件匣打開員工的對話，按「設為員工」。");
    m_staffHelper->setText(helper);
    m_staffHelper->setVisible(!helper.isEmpty());
}

void ResourceEditorPage::syncLinked()
{
    const bool inList = m_store && m_store->staffById(m_staffId).has_value();
    const std::optional<StaffMember> member = staffMember();
    const bool on = !member || member->notifyBooking;
    if (!inList)
        m_linkedFirst->setText(tr("預約通知：在員工名單設定"));
    else
        m_linkedFirst->setText(tr("預約通知：") + (on ? tr("開") : tr("關")) + tr("（在員工名單設定）"));
    const QString who = member ? u"「"_s + member->label() + u"」"_s : tr("這位員工");
    m_linkedSecond->setText(tr("被預約、取消或改期時通知") + who + tr("的 LINE。"));
    m_linkedIcon->setIcon(on ? lineIcon(Icon::bell) : lineIcon(Icon::block));
}

// Linking copies the member's label into the name field. Unlinking keeps that text as a start for
// typing; the name from opening returns just when the field is blank and the resource was opened
// with a link. m_staffId is set first because staffMember() reads it and setText() may already run
// sync().
void ResourceEditorPage::pickStaff(std::optional<qint64> id)
{
    m_staffId = id;
    if (const std::optional<StaffMember> member = staffMember()) {
        m_name->setText(member->label());
    } else if (!id && m_opened && m_opened->staffMemberId && m_name->text().trimmed().isEmpty()) {
        m_name->setText(m_opened->name);
    }
    sync();
}

void ResourceEditorPage::startSave() { startDetached(save(), "resource save"); }

void ResourceEditorPage::startGoStaffList()
{
    // Passes the id just when the member is known; otherwise the staff list opens without a
    // particular member.
    const std::optional<StaffMember> member = staffMember();
    startDetached(goStaffList(member ? std::optional<qint64>(member->id) : std::nullopt), "resource staff list");
}

// Checks the input, asks about an empty schedule, then sends up to two requests: the resource if
// it changed or is not stored yet, and the schedule. A failure leaves the page open with its
// input, so the user can save again.
QCoro::Task<void> ResourceEditorPage::save()
{
    if (m_saving || !m_store)
        co_return;
    QPointer<ResourceEditorPage> self(this);
    const bool linked = isLinked();
    // The LINE ids field is hidden for a linked member, so its content is not checked; an error
    // there would block saving without being visible.
    const std::optional<QString> lineError =
        linked ? std::nullopt : LineUserIds::validate(m_lineIds->text(), kMaxLineIds);
    m_nameChecked = true;
    const bool nameOk = linked || !m_name->text().trimmed().isEmpty();
    if (lineError)
        m_showAllLineErrors = true;
    const QStringList scheduleMessages = scheduleReady() ? m_schedule->validate() : QStringList();
    if (!nameOk || lineError) {
        m_error = tr("請檢查標示紅字的欄位。");
        sync();
        co_return;
    }
    if (!scheduleMessages.isEmpty()) {
        m_error = tr("可預約時段有錯誤：") + u"\n・"_s + scheduleMessages.join(u"\n・"_s);
        sync();
        co_return;
    }
    sync();
    if (scheduleReady() && m_schedule->isEmpty()) {
        BookingChoiceDialog *ask = confirmBookingAction(
            this, tr("還沒有設定可預約時段"),
            tr("沒有自己時段的資源會跟隨「全店營業時間」；如果全店也沒有設定營業時間，顧客就約不到它。仍要儲存嗎？"),
            tr("仍要儲存"));
        const bool yes = co_await answerOf(ask);
        // The page stays usable while the question is open, as m_saving is not set yet. It may
        // have closed meanwhile, or another save may have started.
        if (!self || !yes || m_saving)
            co_return;
    }
    // Set before the first request; the sync() below then disables the inputs, so what is shown
    // stays what is being sent.
    m_saving = true;
    m_error.clear();
    sync();
    QPointer<BookingStore> store = m_store;
    try {
        if (infoDirty() || !m_saved || !m_saved->id) {
            Resource stored = co_await store->saveResource(draft());
            if (!self)
                co_return;
            // Kept at once, before the schedule is sent. If that request fails, the next save
            // finds an id and no changed details, so it sends just the schedule instead of
            // creating a second resource.
            m_saved = stored;
        }
        // m_isNew stays true for the page's life, so the schedule of a new resource is sent even
        // when it has no changes of its own.
        if (scheduleReady() && (m_schedule->dirty() || m_isNew) && m_saved && m_saved->id) {
            const QList<ScheduleItem> items = m_schedule->items();
            const qint64 id = *m_saved->id;
            QList<ScheduleItem> back = co_await store->saveSchedule(ScheduleOwner::resource, id, items);
            if (!self)
                co_return;
            m_schedule->reset(back);
        }
        close(m_saved);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_saving = false;
        // Tells a failed schedule from a failed resource: a new resource that has an id by now was
        // created, and just its hours are left to save.
        const bool created = m_isNew && m_saved && m_saved->id;
        m_error = created ? tr("資源已建立，但時段沒有存成功：") + bookingErrorText(e) + tr("。請再按一次「儲存」。")
                          : bookingErrorText(e);
        sync();
    }
}

// Used at opening and for a retry. The first sync() shows the loading view and removes an earlier
// error. loadShopHours() handles its own failures, so the resource's schedule still appears when
// the shop's hours cannot be loaded.
QCoro::Task<void> ResourceEditorPage::loadSchedule()
{
    if (!m_saved || !m_saved->id || !m_store)
        co_return;
    QPointer<ResourceEditorPage> self(this);
    QPointer<BookingStore> store = m_store;
    m_scheduleLoading = true;
    m_scheduleError = nullptr;
    sync();
    const qint64 id = *m_saved->id;
    try {
        QList<ScheduleItem> items = co_await store->fetchSchedule(ScheduleOwner::resource, id);
        if (!self)
            co_return;
        // The editor shows once, with the shop's hours an empty schedule follows.
        if (!m_scheduleEditor->followedSchedule())
            co_await loadShopHours();
        if (!self)
            co_return;
        m_scheduleLoading = false;
        m_schedule->reset(items);
    } catch (...) {
        if (!self)
            co_return;
        m_scheduleLoading = false;
        // Kept as the exception itself; sync() turns it into text when it builds the error view.
        m_scheduleError = std::current_exception();
    }
    sync();
}

// A cached schedule is set without a request. The page is checked after the wait because the
// constructor starts this detached, and the page may close before the answer comes.
QCoro::Task<void> ResourceEditorPage::loadShopHours()
{
    if (!m_store)
        co_return;
    if (const std::optional<QList<ScheduleItem>> cached = m_store->cachedSchedule(ScheduleOwner::shop, 0)) {
        m_scheduleEditor->setFollowedSchedule(cached);
        co_return;
    }
    QPointer<ResourceEditorPage> self(this);
    QPointer<BookingStore> store = m_store;
    try {
        const QList<ScheduleItem> items = co_await store->fetchSchedule(ScheduleOwner::shop, 0);
        if (self)
            m_scheduleEditor->setFollowedSchedule(items);
    } catch (...) {
        // Without the shop's hours the preview shows the resource's own schedule only.
    }
}

// Asks before dropping unsaved work, then leaves the page without a result. A new resource has a
// changed schedule from the start, so the question appears for it even before anything is typed.
QCoro::Task<void> ResourceEditorPage::goStaffList(std::optional<qint64> id)
{
    QPointer<ResourceEditorPage> self(this);
    if (isDirty()) {
        BookingChoiceDialog *ask = confirmBookingAction(this, tr("放棄未儲存的變更？"),
                                                        tr("這個人員還有尚未儲存的變更，離開後不會保存。"),
                                                        tr("放棄並前往"), true);
        const bool yes = co_await answerOf(ask);
        if (!self || !yes)
            co_return;
    }
    if (id)
        StaffNav::open(*id);
    // close() deletes the page later, from the event loop, so this coroutine can still finish; it
    // does not use the page after this line.
    close(std::nullopt);
    AppNav::go(u"staff.list"_s);
}

// Leaving, saving and going to the staff list all end here, and finished is emitted once however
// many of them arrive. m_closed is set before the signal, so a slot that causes another close
// returns at once. The page is deleted later because its own handlers and coroutines are still on
// the call stack.
void ResourceEditorPage::close(std::optional<Resource> result)
{
    if (m_closed)
        return;
    m_closed = true;
    Q_EMIT finished(result);
    deleteLater();
}

// The page is created without a parent and handed to the page stack of `context`. It deletes
// itself when closed, so callers should not hold the returned pointer beyond the finished signal.
ResourceEditorPage *openResourceEditor(QWidget *context, BookingStore *store, std::optional<Resource> resource,
                                       std::optional<ResourceType> type)
{
    auto *page = new ResourceEditorPage(store, std::move(resource), type);
    ShellPageStack::push(context, page);
    return page;
}

// Opens the editor and waits until it closes. The outer optional is empty when the page was
// destroyed without emitting finished, the inner one when the user left without saving; callers
// get nullopt for both.
QCoro::Task<std::optional<Resource>> showResourceEditor(QWidget *context, BookingStore *store,
                                                        std::optional<Resource> resource,
                                                        std::optional<ResourceType> type)
{
    ResourceEditorPage *page = openResourceEditor(context, store, std::move(resource), type);
    const auto result = co_await signalOrDestroyed(page, &ResourceEditorPage::finished);
    if (!result)
        co_return std::nullopt;
    co_return *result;
}

} // namespace tovalia

#include "moc_resource_editor_page.cpp"
