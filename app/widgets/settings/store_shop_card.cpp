/*
 * Shows the shop's contact fields, the map link, a preview of the opening hours and a pointer to
 * the knowledge base as blocks around four line edits that live as long as the card. Typing writes
 * to the edit's values and goes through edited(), which tells the owner first and then calls
 * rebuild(). takeValues() puts the stored texts into the inputs, and sync() brings in the hours
 * state and whether errors may show; both end in rebuild() too. rebuild() compares a key of
 * everything shown besides the typed text and lays out the blocks only when it differs. The
 * preview's lines place themselves in one or two columns, for which measuring and placing must use
 * the same split.
 */
#include "widgets/settings/store_shop_card.h"

#include "models/nav_models.h"
#include "theme/theme_manager.h"
#include "widgets/common/app_card.h"
#include "widgets/common/callout.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/skeleton.h"
#include "widgets/common/text_limit.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/shell/settings_block.h"
#include "widgets/settings/store_card_parts.h"

#include <QAction>
#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

constexpr int kGap = 16;

// The phone input keeps only the characters a phone number uses; a paste keeps what fits.
bool keepShopPhone(QString &input, int &pos)
{
    const QString kept = shopPhoneCharacters(input);
    if (kept != input) {
        // The cursor lands behind the characters that are kept from the part before it, so this
        // must be worked out before the input is replaced. If "ab" is dropped from "ab02" with pos
        // 3, only "0" is left in front and pos becomes 1.
        pos = int(shopPhoneCharacters(input.left(pos)).size());
        input = kept;
    }
    return true;
}

KitText *smallLabel(const QString &text, QWidget *buddy = nullptr)
{
    auto *label = new KitText(text, textStyle(TextRole::labelLarge));
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

// Two fields side by side (16 apart) from a width, else one above the other.
class FieldPair final : public QWidget {
public:
    // Starts stacked; the first resize event puts the fields side by side if there is room.
    FieldPair(QWidget *first, QWidget *second, int from) : m_from(from)
    {
        m_box = new QBoxLayout(QBoxLayout::TopToBottom, this);
        m_box->setContentsMargins(0, 0, 0, 0);
        m_box->setSpacing(kGap);
        m_box->addWidget(first, 1, Qt::AlignTop);
        m_box->addWidget(second, 1, Qt::AlignTop);
    }
    bool beside() const { return m_box->direction() == QBoxLayout::LeftToRight; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // The pair stands side by side from exactly m_from pixels on. The direction is set only
        // when that limit is crossed, so other resizes do not touch it.
        const bool wide = event->size().width() >= m_from;
        if (wide != beside())
            m_box->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    }

private:
    QBoxLayout *m_box;
    int m_from;
};

// The field has no parent yet; the card's constructor adopts it.
QLineEdit *makeField(const QIcon &icon)
{
    auto *field = new QLineEdit;
    field->addAction(icon, QLineEdit::LeadingPosition);
    return field;
}

// The preview's line of today, on the primary container colour.
class TodayLine final : public KitText {
public:
    using KitText::KitText;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The colour is read at each paint, so a repaint after a theme change picks up the new
        // scheme.
        p.setBrush(currentScheme().primaryContainer);
        p.drawRoundedRect(QRectF(rect()), 6, 6);
        // The background's painter has to end before the text is painted, because Qt allows only
        // one active painter on a widget at a time.
        p.end();
        KitText::paintEvent(event);
    }
};

} // namespace

// ---- StoreHoursLines -----------------------------------------------------------------------------

StoreHoursLines::Tone StoreHoursLines::toneOf(const QString &line)
{
    // The tone is read from the line's wording, so these words must match those the preview text
    // uses. Today is tested first: a line that says both 今天 and 公休 gets today's highlight and is
    // not muted.
    if (line.contains(u"今天"_s))
        return Tone::today;
    if (line.contains(u"公休"_s) || line.contains(u"店休"_s) || line.contains(u"休息"_s))
        return Tone::muted;
    return Tone::normal;
}

StoreHoursLines::StoreHoursLines(const QStringList &lines, QWidget *parent) : QWidget(parent), m_texts(lines)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // A layout asks for heightForWidth() only when the policy has this flag. Without it the widget
    // would get the height that suits sizeHint()'s width, whatever width it really has.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    TextStyle style = textStyle(TextRole::bodySmall);
    style.lineHeight = 1.4;
    for (const QString &text : lines) {
        const Tone tone = toneOf(text);
        KitText *line = tone == Tone::today ? new TodayLine(text, style.withWeight(600), this) : new KitText(text, style, this);
        line->setWordWrap(true);
        line->setMaxLines(2);
        // The margins give today's line room for its rounded background. The other lines have the
        // same ones, so all texts start at the same distance from the edge.
        line->setContentsMargins(8, 4, 8, 4);
        if (tone == Tone::today) {
            line->setColorFn([](const AppTheme &t) { return t.scheme.onPrimaryContainer; });
        } else if (tone == Tone::muted) {
            line->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
        } else {
            line->setColorFn([](const AppTheme &t) { return t.scheme.onSurface; });
        }
        m_lines.append(line);
    }
}

// Fewer than four lines stay in one column however wide the widget is.
bool StoreHoursLines::twoColumns(int width) const { return width >= kTwoColumnsFrom && m_lines.size() >= 4; }

// Reports the split at the current width, following the rule by which place() arranges the lines.
QList<QStringList> StoreHoursLines::columns() const
{
    if (!twoColumns(width()))
        return {m_texts};
    // Rounding up gives the left column the extra line: 14 lines split into 7 and 7, 5 lines into
    // 3 and 2.
    const int left = int((m_texts.size() + 1) / 2);
    return {m_texts.mid(0, left), m_texts.mid(left)};
}

// Has to return the height that place() fills at the same width; the split, the 8 pixels between
// columns and the 2 between lines appear in both and must be changed together.
int StoreHoursLines::heightForWidth(int width) const
{
    // Adds up the lines from "from" up to but not including "to", with 2 pixels between neighbours
    // and none after the last. Three lines of 24 pixels give 72 + 4 = 76.
    auto columnHeight = [&](int from, int to, int w) {
        int h = 0;
        for (int i = from; i < to; ++i)
            h += m_lines[i]->heightForWidth(w) + (i + 1 < to ? 2 : 0);
        return h;
    };
    if (twoColumns(width)) {
        // A width of 508 leaves two columns of 250 beside the 8 pixel gap.
        const int w = (width - 8) / 2;
        const int left = int((m_lines.size() + 1) / 2);
        // The taller column decides, as wrapped lines can make the shorter list the higher one.
        return std::max(columnHeight(0, left, w), columnHeight(left, int(m_lines.size()), w));
    }
    return columnHeight(0, int(m_lines.size()), width);
}

// The hint is taken at the narrowest width that allows two columns; a layout then asks
// heightForWidth() for the width it gives.
QSize StoreHoursLines::sizeHint() const { return {kTwoColumnsFrom, heightForWidth(kTwoColumnsFrom)}; }
// No minimum of its own, so long lines do not keep the card from getting narrower; they wrap
// instead.
QSize StoreHoursLines::minimumSizeHint() const { return {0, 0}; }

void StoreHoursLines::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place(event->size().width());
}

void StoreHoursLines::place(int width)
{
    const bool two = twoColumns(width);
    const int w = two ? (width - 8) / 2 : width;
    // With one column this is the line count, so the loop does not reach the restart below and
    // each line keeps x at 0.
    const int left = two ? int((m_lines.size() + 1) / 2) : int(m_lines.size());
    int y = 0;
    for (int i = 0; i < m_lines.size(); ++i) {
        // The first line of the right column starts again at the top.
        if (i == left)
            y = 0;
        const int x = i < left ? 0 : w + 8;
        const int h = m_lines[i]->heightForWidth(w);
        m_lines[i]->setGeometry(x, y, w, h);
        y += h + 2;
    }
}

// The flag picks the wording: with automatic hours the note says they need not be written down,
// otherwise it names them among the things to write. The note is returned without a parent, so the
// caller has to place it.
Callout *storeKbNote(bool hoursAutomatic)
{
    auto *note = new Callout(
        hoursAutomatic ? QObject::tr("交通方式、停車、附近地標等資訊請寫在「AI 客服 › 知識庫」，可以新增文字或上傳 PDF、Word "
                                     "檔，AI 會依知識庫回答。營業時間會自動提供，不用另外寫。")
                       : QObject::tr("營業時間、交通等資訊請寫在「AI 客服 › 知識庫」，可以新增文字或上傳 PDF、Word 檔，AI "
                                     "會依知識庫回答。"),
        StatusTone::info);
    note->setIcon(lineIcon(Icon::menuBook));
    note->setTitle(QObject::tr("寫在「知識庫」"));
    QPushButton *go = outlinedButton(QObject::tr("前往知識庫"));
    QObject::connect(go, &QPushButton::clicked, [] { AppNav::go(u"ai.kb"_s); });
    note->setTrailing(go);
    return note;
}

// ---- StoreShopCard -------------------------------------------------------------------------------

StoreShopCard::StoreShopCard(StoreSettingsEdit *edit, bool first, QWidget *parent)
    : QWidget(parent), m_edit(edit), m_first(first)
{
    setObjectName(u"storeShopCard"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    m_name = makeField(lineIcon(Icon::store));
    m_name->setAccessibleName(tr("店家名稱"));
    m_name->setValidator(new TextLimitValidator(TextLimit(kNameMax, TextLimit::Unit::codePoints), m_name));
    m_phone = makeField(lineIcon(Icon::contactCard));
    m_phone->setAccessibleName(tr("聯絡電話"));
    m_phone->setPlaceholderText(tr("例如 02-1234-5678"));
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_phone->setValidator(new TextLimitValidator(TextLimit(0), m_phone, keepShopPhone));
    m_address = makeField(lineIcon(Icon::placePin));
    m_address->setAccessibleName(tr("地址"));
    m_mapUrl = makeField(lineIcon(Icon::route));
    m_mapUrl->setAccessibleName(tr("地圖連結"));
    m_mapUrl->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    m_mapUrl->setPlaceholderText(u"https://maps.app.goo.gl/xxxxxxxx"_s);
    m_mapError = new KitText(QString(), textStyle(TextRole::bodySmall));
    m_mapError->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    m_mapError->setWordWrap(true);
    m_mapError->hide();
    // The inputs belong to the card from the start and stay hidden until fieldColumn() places them
    // in a block.
    for (QLineEdit *field : {m_name, m_phone, m_address, m_mapUrl}) {
        field->setParent(this);
        field->hide();
    }
    m_mapError->setParent(this);

    // textEdited fires for the user's changes only, so the setText() calls in takeValues() neither
    // write back nor report an edit.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &t) { m_edit->values().name = t; edited(); });
    connect(m_phone, &QLineEdit::textEdited, this, [this](const QString &t) { m_edit->values().phone = t; edited(); });
    connect(m_address, &QLineEdit::textEdited, this,
            [this](const QString &t) { m_edit->values().address = t; edited(); });
    connect(m_mapUrl, &QLineEdit::textEdited, this, [this](const QString &t) { m_edit->values().mapUrl = t; edited(); });
    takeValues();
}

// Updates the standing first block without a new layout; m_first is in the rebuild key as well, so
// the next rebuild() lays out the card once more.
void StoreShopCard::setFirst(bool first)
{
    if (first == m_first)
        return;
    m_first = first;
    if (!m_blocks.isEmpty() && m_blocks.first())
        m_blocks.first()->setFirst(first);
}

void StoreShopCard::takeValues()
{
    const StoreEditValues &v = m_edit->values();
    // Text set by the program is never cut by the limits: the stored text shows whole.
    m_name->setText(v.name);
    m_phone->setText(v.phone);
    m_address->setText(v.address);
    m_mapUrl->setText(v.mapUrl);
    // Setting the texts runs no edit handler, so the map link's error would not follow the new
    // address without this call.
    rebuild();
}

// Both arguments are kept because rebuilds that start from typing or a switch need them again.
void StoreShopCard::sync(const StoreHoursState &hours, bool showErrors)
{
    m_hours = hours;
    m_showErrors = showErrors;
    rebuild();
}

// The owner is told before the rebuild, so what it changes in response is already taken into
// account by the key.
void StoreShopCard::edited()
{
    if (m_onEdited)
        m_onEdited();
    rebuild();
}

// The mark for a field that is switched off appears only where visibility is supported; elsewhere
// a stored "off" does not change the label.
QString StoreShopCard::labelFor(const QString &label, bool on, bool visibleSupported)
{
    return !on && visibleSupported ? label + QObject::tr("（已關閉）") : label;
}

QList<SettingsBlock *> StoreShopCard::blocks() const
{
    QList<SettingsBlock *> out;
    for (const auto &b : m_blocks)
        if (b)
            out.append(b.data());
    return out;
}

// Finds a switch by the property toggleable() sets on it. Without visibility support no such
// switches are built, and asking for a field's key returns null. The hours switch has no such
// property and is reached through m_hoursSwitch.
ToggleSwitch *StoreShopCard::visibilitySwitch(const QString &key) const
{
    for (ToggleSwitch *s : findChildren<ToggleSwitch *>())
        if (s->property("visibilityKey").toString() == key)
            return s;
    return nullptr;
}

// m_pair is null while the fields have switches, since they are stacked then, and the answer is
// false.
bool StoreShopCard::nameBesidePhone() const
{
    auto *pair = dynamic_cast<FieldPair *>(m_pair.data());
    return pair && pair->beside();
}

// Wraps a field with its own switch, or returns it untouched where visibility is not supported.
// The caller gets a widget to place in either case.
QWidget *StoreShopCard::toggleable(QWidget *field, const QString &key, bool on)
{
    if (!m_edit->visibleSupported())
        return field;
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    if (!on) {
        // The effect covers the whole column, so label, input and error line fade together while
        // the switch beside them keeps its full strength. The input stays usable, as it is not
        // disabled.
        auto *dim = new QGraphicsOpacityEffect(field);
        dim->setOpacity(0.5);
        field->setGraphicsEffect(dim);
    } else {
        field->setGraphicsEffect(nullptr);
    }
    line->addWidget(field, 1);
    auto *group = new QWidget;
    group->setFixedHeight(48);
    auto *groupRow = new QHBoxLayout(group);
    groupRow->setContentsMargins(0, 0, 0, 0);
    groupRow->setSpacing(6);
    auto *label = new KitText(tr("啟用"), textStyle(TextRole::labelSmall).withWeight(700));
    if (!on)
        label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    groupRow->addWidget(label);
    auto *toggle = new ToggleSwitch(tr("啟用"));
    // Lets visibilitySwitch() tell the four otherwise identical switches apart.
    toggle->setProperty("visibilityKey", key);
    toggle->setChecked(on);
    groupRow->addWidget(toggle);
    group->setToolTip(plainToolTip(on ? tr("關閉後不會使用這個欄位（資料仍保留）") : tr("已關閉：AI 與通知不會使用這個欄位")));
    connect(toggle, &ToggleSwitch::toggled, this, [this, key](bool checked) {
        // Each copyWith() call passes one flag by position, in the order name, phone, address, map
        // link, with nullopt for those before it. A key that is none of the first three is taken
        // as the map link.
        ShopVisibility &v = m_edit->values().visibility;
        if (key == u"name"_s)
            v = v.copyWith(checked);
        else if (key == u"phone"_s)
            v = v.copyWith(std::nullopt, checked);
        else if (key == u"address"_s)
            v = v.copyWith(std::nullopt, std::nullopt, checked);
        else
            v = v.copyWith(std::nullopt, std::nullopt, std::nullopt, checked);
        // Rebuilt after the switch has finished its own click.
        QMetaObject::invokeMethod(this, [this] { edited(); }, Qt::QueuedConnection);
    });
    line->addWidget(group, 0, Qt::AlignTop);
    return row;
}

// Builds label, input and, for the map link, the error line as one column, so that the message
// stands right under its input and fades with it when the field is off.
QWidget *StoreShopCard::fieldColumn(const QString &label, QLineEdit *field, const QString &key, bool on)
{
    // Undoes the hide() of the parking step; a layout does not show a widget that was hidden on
    // purpose.
    field->show();
    QList<QWidget *> parts{smallLabel(labelFor(label, on, m_edit->visibleSupported()), field), field};
    if (field == m_mapUrl)
        parts.append(m_mapError);
    return toggleable(storeColumnOf(parts, 4), key, on);
}

// Picks one of four views in a fixed order: placeholders while loading, an error with a retry
// button, a hint, or the lines. The first two are used only while no preview is held, so a refresh
// that is running or has failed leaves the earlier hours on screen.
QWidget *StoreShopCard::buildPreview()
{
    const auto &h = m_hours;
    const QString none = tr("設定好全店營業時間後，這裡會顯示 AI 看到的未來 14 天營業時間。");
    auto muted = [](const QString &text) {
        auto *t = new KitText(text, textStyle(TextRole::bodySmall));
        t->setColorFn([](const AppTheme &th) { return th.scheme.onSurfaceVariant; });
        t->setWordWrap(true);
        return t;
    };
    if (!h.preview && h.loading)
        return storeColumnOf({new Skeleton(std::nullopt, 14), new Skeleton(std::nullopt, 14), new Skeleton(std::nullopt, 14)}, 8);
    if (!h.preview && h.error) {
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(new KitIconView(lineIcon(Icon::error), 18, [](){ return currentTheme().scheme.error; }), 0,
                        Qt::AlignTop);
        auto *text = muted(tr("無法取得營業時間預覽：") + *h.error);
        text->setObjectName(u"hoursPreviewError"_s);
        line->addWidget(text, 1);
        QPushButton *retry = textButton(tr("重試"));
        connect(retry, &QPushButton::clicked, this, [this] { if (m_onRefreshHours) m_onRefreshHours(); });
        line->addWidget(retry, 0, Qt::AlignTop);
        return row;
    }
    // Reached without a preview only when nothing is loading and no error is set; such a state
    // gets the same hint as a shop without hours.
    if (!h.preview || !h.preview->configured)
        return muted(none);
    auto *lines = new StoreHoursLines(h.preview->lines());
    m_lines = lines;
    // With the hours switch off the lines stay readable but faded, to show what the AI would get
    // if it were on.
    if (!m_edit->values().visibility.hours) {
        auto *dim = new QGraphicsOpacityEffect(lines);
        dim->setOpacity(0.45);
        lines->setGraphicsEffect(dim);
    }
    return lines;
}

void StoreShopCard::rebuild()
{
    const StoreEditValues &v = m_edit->values();
    const bool visible = m_edit->visibleSupported();
    const bool hours = m_hours.supported;
    // In the key this changes only when the message appears or goes, so typing an address does not
    // lay out the card for each character.
    const bool mapShown = StoreSettingsEdit::mapUrlErrorShown(v.mapUrl, m_showErrors);
    // What shows beyond the inputs' own text; the card is built again only when it changes.
    const QString key = u"%1|%2|%3%4%5%6%7|%8|%9|%10|%11|%12|%13"_s.arg(visible).arg(hours)
                            .arg(v.visibility.name).arg(v.visibility.phone).arg(v.visibility.address)
                            .arg(v.visibility.mapUrl).arg(v.visibility.hours).arg(mapShown)
                            .arg(m_hours.loading).arg(m_hours.error.value_or(u"-"_s))
                            .arg(m_hours.preview ? m_hours.preview->text : u"-"_s)
                            .arg(m_hours.preview && m_hours.preview->configured)
                            .arg(m_first);
    if (m_built == key)
        return;
    m_built = key;

    // Parking the inputs takes the focus away, so the one that has it is remembered for the end.
    QWidget *focused = nullptr;
    for (QLineEdit *field : {m_name, m_phone, m_address, m_mapUrl})
        if (field->hasFocus())
            focused = field;
    for (QWidget *keep : {static_cast<QWidget *>(m_name), static_cast<QWidget *>(m_phone),
                          static_cast<QWidget *>(m_address), static_cast<QWidget *>(m_mapUrl),
                          static_cast<QWidget *>(m_mapError)}) {
        // The inputs and the error line have to leave the old blocks before these are cleared, or
        // they would be destroyed with them.
        keep->setParent(this);
        keep->hide();
    }
    clearLayout(m_column);
    m_blocks.clear();

    // Relies on mapUrlError() holding a message whenever mapUrlErrorShown() is true, as the
    // optional is read without a check of its own.
    m_mapError->setText(mapShown ? *StoreSettingsEdit::mapUrlError(v.mapUrl) : QString());
    // Decided here because fieldColumn() calls show() for the input only and places this line as
    // it is.
    m_mapError->setVisible(mapShown);

    // 1. 基本資料
    QWidget *fields;
    QWidget *name = fieldColumn(tr("店家名稱"), m_name, u"name"_s, v.visibility.name);
    QWidget *phone = fieldColumn(tr("聯絡電話"), m_phone, u"phone"_s, v.visibility.phone);
    QWidget *address = fieldColumn(tr("地址"), m_address, u"address"_s, v.visibility.address);
    // With switches each field takes a whole row, so name and phone are stacked; without them the
    // two share a FieldPair that depends on the width.
    if (visible) {
        m_pair = nullptr;
        fields = storeColumnOf({name, phone, address}, kGap);
    } else {
        auto *pair = new FieldPair(name, phone, kSideBySideFrom);
        m_pair = pair;
        fields = storeColumnOf({pair, address}, kGap);
    }
    auto *basics = new SettingsBlock(tr("基本資料"), storeCardOf(fields), m_first);
    basics->setSubtitle(visible ? tr("顧客問店名、電話或地址時，AI 會直接用這些資料回答。關閉「啟用」後，AI 回覆、預約通知、訊息範本都不會使用這個欄位（資料仍會保留）。")
                                : tr("顧客問店名、電話或地址時，AI 會直接用這些資料回答。"));
    m_blocks.append(basics);

    // 2. 地圖連結
    auto *map = new SettingsBlock(tr("地圖連結"), storeCardOf(fieldColumn(tr("地圖連結"), m_mapUrl, u"map_url"_s, v.visibility.mapUrl)));
    map->setSubtitle(visible ? tr("顧客問「怎麼去」時，AI 會附上這個連結，點開就能導航。關閉「啟用」後就不會附上。")
                             : tr("顧客問「怎麼去」時，AI 會附上這個連結，點開就能導航。"));
    map->setAside(new AsideTip(lineIcon(Icon::lightbulb), tr("在 Google 地圖按「分享」→「複製連結」後貼上。")));
    m_blocks.append(map);

    // 3. 營業時間
    m_hoursBlock = nullptr;
    // Cleared before the test below, so that without hours support the accessors do not report
    // widgets of an earlier layout.
    m_hoursSwitch = nullptr;
    m_lines = nullptr;
    m_preview = nullptr;
    if (hours) {
        // True only when a preview has arrived and says that no hours are set. While none is held,
        // the wording below does not claim that hours are lacking.
        const bool noHours = m_hours.preview && !m_hours.preview->configured;
        auto *card = new QWidget;
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        auto *row = new SettingsRow(tr("提供營業時間給 AI"), lineIcon(Icon::schedule));
        // The switch comes first: when it is off the row says so, even if no hours are set.
        row->setSubtitle(!v.visibility.hours ? tr("已關閉：AI 不會提供營業時間")
                         : noHours           ? tr("開啟中：設定好全店營業時間後，AI 就會依營業時間回答")
                                             : tr("開啟中：AI 回答時會參考下方未來 14 天的營業時間"));
        auto *toggle = new ToggleSwitch(tr("提供營業時間給 AI"));
        // Set before the signal is connected, so building the switch does not count as an edit.
        toggle->setChecked(v.visibility.hours);
        connect(toggle, &ToggleSwitch::toggled, this, [this](bool checked) {
            m_edit->values().visibility.hours = checked;
            // The value is stored at once, but the rebuild waits until the switch has finished its
            // click, because it removes this very switch.
            QMetaObject::invokeMethod(this, [this] { edited(); }, Qt::QueuedConnection);
        });
        m_hoursSwitch = toggle;
        row->setTrailing(toggle);
        column->addWidget(row);
        column->addWidget(new StoreRule);
        auto *header = new QWidget;
        auto *headerRow = new QHBoxLayout(header);
        headerRow->setContentsMargins(0, 0, 0, 0);
        headerRow->addWidget(new KitText(tr("AI 會看到的營業時間（未來 14 天）"), textStyle(TextRole::labelLarge)), 1);
        QToolButton *refresh = iconButton(lineIcon(Icon::refresh), tr("重新整理"), 18);
        // Blocks a second request while one is running. The loading flag is in the key, so the
        // button is built anew, and enabled, once loading ends.
        refresh->setEnabled(!m_hours.loading);
        connect(refresh, &QToolButton::clicked, this, [this] { if (m_onRefreshHours) m_onRefreshHours(); });
        headerRow->addWidget(refresh);
        column->addWidget(header);
        // Holds whichever view was chosen, while m_lines is set by buildPreview() only when real
        // lines are shown.
        m_preview = buildPreview();
        column->addWidget(m_preview);
        auto *block = new SettingsBlock(tr("營業時間（自動提供給 AI）"), storeCardOf(card));
        block->setSubtitle(tr("開啟後，顧客問「今天有開嗎」「週日營業嗎」時，AI 會依預約設定裡的營業時間與店休回答，不必在知識庫另外寫。"));
        QList<QWidget *> aside;
        // The tip comes above the button and only when no hours are set; the button leads to the
        // same page in both cases and changes just its text.
        if (noHours)
            aside.append(new AsideTip(lineIcon(Icon::schedule), tr("還沒有設定全店營業時間，AI 不會提供營業時間。")));
        QPushButton *go = textButton(noHours ? tr("前往設定營業時間") : tr("編輯營業時間與店休"));
        go->setIcon(lineIcon(Icon::arrowForward));
        go->setLayoutDirection(Qt::RightToLeft);
        connect(go, &QPushButton::clicked, [] { AppNav::go(u"bookings.hours"_s); });
        aside.append(go);
        auto *asideBox = storeColumnOf(aside, 8);
        // Together with the left alignment this keeps the button at its own width instead of
        // stretching it across the aside.
        go->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        asideBox->layout()->setAlignment(go, Qt::AlignLeft);
        block->setAside(asideBox);
        m_hoursBlock = block;
        m_blocks.append(block);
    }

    // 4. The knowledge base
    auto *kb = new SettingsBlock(hours ? tr("交通與其他資訊") : tr("營業時間與交通"), storeAtTop(storeKbNote(hours)));
    kb->setSubtitle(hours ? tr("交通方式、停車、附近地標這類需要說明的資訊，寫在知識庫比較好維護。")
                          : tr("這類會變動、需要說明的資訊，寫在知識庫比較好維護。"));
    m_kbBlock = kb;
    m_blocks.append(kb);

    // The list's order is the order on the page: basic data, map link, hours where supported, then
    // the knowledge base. setFirst() relies on the first entry being the top block.
    for (const auto &b : m_blocks)
        m_column->addWidget(b);
    // The inputs are shown again once the layout has placed them; the focus follows then.
    if (focused)
        QMetaObject::invokeMethod(focused, [focused] { focused->setFocus(); }, Qt::QueuedConnection);
}

} // namespace tovalia

#include "moc_store_shop_card.cpp"
