// Rich-menu model: the records of a menu group, its pages, areas and actions with their wire format,
// the small rules the editor, the views and the validation share, and the picture-file functions
// of the image preparation. Plain values and pure functions; no widgets here.
//
// Records are immutable values: a change builds a new record (`copyWith`) and a new list, so the
// page state may keep the stored version of a group beside the working copy and compare them.
//
// Readers are tolerant: a missing member or one of another type falls back to its default, and
// list entries that are not objects are skipped. Only "items", "pages" and "areas" (a list or
// null) and "line_rich_menu_id" (a text or null) fail the whole reply with RecordFormatError.
#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <optional>

namespace tovalia {

// ---- Picture files --------------------------------------------------------------------------

// The type and pixel size of an encoded PNG or JPEG file, read from its first bytes.
struct ImageHeader {
    QString mime; // "image/png" or "image/jpeg"
    int width = 0;
    int height = 0;

    // "image/png 2500x1686"
    QString toString() const;
    friend bool operator==(const ImageHeader &, const ImageHeader &) = default;
};

// Reads the type and size of a PNG or JPEG file without decoding it; none when the bytes are no
// PNG or JPEG whose size can be read (the JPEG size must come before the first scan).
std::optional<ImageHeader> parseImageHeader(const QByteArray &bytes);

// A short size text: "1023 B", "1 KB" … "1024 KB", "1.00 MB".
QString fmtBytes(qint64 bytes);

// ---- Page sizes -----------------------------------------------------------------------------

// Every page image is this wide; its height depends on the page size.
inline constexpr int kRichMenuWidth = 2500;
inline constexpr int kRichMenuLargeHeight = 1686;
inline constexpr int kRichMenuSmallHeight = 843;
// A page holds at most this many areas.
inline constexpr int kRichMenuMaxAreas = 20;
// Coordinates read from a reply stay within ±kRichMenuCoordLimit (anything beyond reads as 0), so
// that the sum of two of them still fits an int.
inline constexpr int kRichMenuCoordLimit = (1 << 30) - 1;

// 843 for "small", 1686 for any other size.
int richMenuHeight(const QString &size);
// "小版" for "small", "大版" for any other size.
QString richMenuSizeLabel(const QString &size);

// ---- Actions and areas ----------------------------------------------------------------------

// What a tap on an area does. Types: "postback" (sends `data` to the shop's cloud service), "uri"
// (opens `uri`), "message" (the customer sends `text`), "page" (switches to page `page` of the
// group). A default-built action is the default one: a "postback" with everything empty.
struct RichMenuAction {
    QString type = QStringLiteral("postback");
    QString label;
    QString data;
    QString uri;
    QString text;
    std::optional<qint64> page;

    static RichMenuAction fromJson(const Json &obj);
    // "type" and "label", then the member of the type: "data", "uri", "text" or "page" (null
    // without a page); any other type writes only "type" and "label".
    Json toJson() const;

    // A postback whose data names the standard "noop" action: the tab of the current page.
    bool isNoop() const;
    // One line describing the action, for the area list and the canvas; `pageNames` are the
    // group's page names in page order.
    QString summaryWith(const QStringList &pageNames) const;

    struct Changes {
        std::optional<QString> type{};
        std::optional<QString> label{};
        std::optional<QString> data{};
        std::optional<QString> uri{};
        std::optional<QString> text{};
        std::optional<qint64> page{};
    };
    RichMenuAction copyWith(const Changes &changes) const;

    friend bool operator==(const RichMenuAction &, const RichMenuAction &) = default;
};
size_t qHash(const RichMenuAction &action, size_t seed = 0);

// A tappable rectangle of a page in image pixels: it covers x ≤ px < x + w and y ≤ py < y + h.
struct RichMenuArea {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    RichMenuAction action;

    // An "action" that is no object gives the default action.
    static RichMenuArea fromJson(const Json &obj);
    // "x", "y", "w", "h", "action", in this order.
    Json toJson() const;

    struct Changes {
        std::optional<int> x{};
        std::optional<int> y{};
        std::optional<int> w{};
        std::optional<int> h{};
        std::optional<RichMenuAction> action{};
    };
    RichMenuArea copyWith(const Changes &changes) const;
    // "Area(10,20 300x200 uri)": a debugging text.
    QString toString() const;

    friend bool operator==(const RichMenuArea &, const RichMenuArea &) = default;
};
size_t qHash(const RichMenuArea &area, size_t seed = 0);

// The action of the n-th area of a page: a "message" whose label and text are "按鈕 " + n.
RichMenuAction defaultActionFor(int n);

// ---- Standard actions -----------------------------------------------------------------------

// The actions the shop's cloud service understands. A postback row is written into an area as a
// "postback" whose data is "action=" + key.
struct StandardAction {
    QString key;
    QString label;
    QString description;
    QString type;
    QString text; // what a "message" row sends

    // The table, in its fixed order: book, my_bookings, hours, map, faq, contact, noop.
    static const QList<StandardAction> &all();
    static std::optional<StandardAction> byKey(const QString &key);
    // For data starting with "action=": the row its "action" value names (the data read as a
    // query string), when that row is a postback; none otherwise ("action=map" is a link).
    static std::optional<StandardAction> byData(const QString &data);
    // The row an action is: a postback through `byData`; a message whose trimmed text is a
    // message row's text (the first such row); a link labelled "門市地址" is "map" whatever its
    // address; none for anything else.
    static std::optional<StandardAction> match(const RichMenuAction &action);

    // A new action of this row, labelled `label` or else the row's label, every field the type does
    // not use empty and no page: a postback sends "action=" + key, a message its text, "map" opens
    // the trimmed `mapUrl` or "https://" when that is blank.
    RichMenuAction toAction(const QString &mapUrl, const std::optional<QString> &label = std::nullopt) const;

    friend bool operator==(const StandardAction &, const StandardAction &) = default;
};

// Postback data in an earlier form of the "hours" and "faq" rows, which are messages now.
bool isDeprecatedPostback(const QString &data);

// ---- Pages and groups -----------------------------------------------------------------------

// One page of a group: one LINE rich menu.
struct RichMenu {
    std::optional<qint64> id;
    std::optional<qint64> groupId;
    int pageIndex = 0;
    QString pageName;
    QString size; // "large" or "small"; never changes after the page is created
    QString chatBarText = QStringLiteral("選單");
    QList<RichMenuArea> areas;
    bool hasImage = false;
    QString status = QStringLiteral("draft");
    std::optional<QString> lineRichMenuId;
    std::optional<qint64> publishedAt;
    std::optional<qint64> updatedAt;
    // The page's identity in this run of the program, never sent: images not yet uploaded and the
    // undo history are keyed by it. "p" + id for a stored page, else "n" + a process-wide
    // sequence number; a page rebuilt from another one passes its source's key.
    QString localKey;

    RichMenu(QString pageName, QString size, std::optional<qint64> id = std::nullopt, QString localKey = QString());

    // `groupId` none: the page is read on its own and "group_id" is read too; otherwise it is part
    // of the group with that id and status. Throws RecordFormatError for mistyped "areas" or
    // "line_rich_menu_id".
    static RichMenu fromJson(const Json &obj, std::optional<qint64> groupId = std::nullopt,
                             const QString &status = QStringLiteral("draft"));
    // The page body: "page_name", "size", "chat_bar_text", "areas".
    Json toWriteJson() const;

    struct Changes {
        std::optional<qint64> id{};
        std::optional<qint64> groupId{};
        std::optional<int> pageIndex{};
        std::optional<QString> pageName{};
        std::optional<QString> chatBarText{};
        std::optional<QList<RichMenuArea>> areas{};
        std::optional<bool> hasImage{};
    };
    // Size, status, LINE id, times and key are always kept.
    RichMenu copyWith(const Changes &changes) const;
    // A new unsaved page with the same size, chat-bar text and areas, the given name (or the same
    // one), a fresh key and every other field at its default.
    RichMenu cloneAsNew(const std::optional<QString> &newPageName = std::nullopt) const;
    // Equal name, size, chat-bar text and areas; ids, image, status and times are not compared.
    bool sameContent(const RichMenu &other) const;

    friend bool operator==(const RichMenu &, const RichMenu &) = default;
};

// The number of areas on the other pages (every page except the one at `index`) that switch to
// page `index`.
int countLinksTo(const QList<RichMenu> &pages, qsizetype index);

// Page operations that keep every "page" link on the page it named. They never change what they
// are given: the result holds new records only where a value changed, every page's `pageIndex`
// is its position, and a link without a page or with a negative one is never renumbered.
//
// Each link's target t becomes map(t); the pages are renumbered by position.
QList<RichMenu> remapPageTargets(const QList<RichMenu> &pages, const std::function<qint64(qint64)> &map);
// The same with a table: a target it does not hold becomes -1 (no target).
QList<RichMenu> remapPageTargets(const QList<RichMenu> &pages, const QHash<qint64, qint64> &map);
// Inserts `page` at `at` (clamped to 0…size); links to the pages from `at` on, the new page's
// own included, follow them.
QList<RichMenu> insertPage(const QList<RichMenu> &pages, const RichMenu &page, qsizetype at);
// Removes the page at `index`: links to it become -1, links to later pages follow them.
QList<RichMenu> removePage(const QList<RichMenu> &pages, qsizetype index);
// Moves the page at `from` to `to` (clamped to the list); links follow their pages.
QList<RichMenu> reorderPages(const QList<RichMenu> &pages, qsizetype from, qsizetype to);

// One menu: a group of one to ten pages.
struct RichMenuGroup {
    std::optional<qint64> id;
    QString name;
    QString status = QStringLiteral("draft"); // "draft", "testing", "published" or "archived"
    std::optional<qint64> publishedAt;
    std::optional<qint64> updatedAt;
    QList<RichMenu> pages; // page i has pageIndex i

    // The pages are sorted by their index (equal ones keep the reply's order) and renumbered from 0.
    // Throws RecordFormatError for mistyped "pages" or a page's mistyped members.
    static RichMenuGroup fromJson(const Json &obj);
    // The creation body: "name" and the page bodies in page order as "pages".
    Json toCreateJson() const;

    // "published" or "archived": no longer editable.
    bool locked() const;
    QStringList pageNames() const;

    struct Changes {
        std::optional<QString> name{};
        std::optional<QList<RichMenu>> pages{};
    };
    RichMenuGroup copyWith(const Changes &changes) const;

    friend bool operator==(const RichMenuGroup &, const RichMenuGroup &) = default;
};

// The reply of the group list.
struct RichMenuGroupList {
    QList<RichMenuGroup> items;
    std::optional<qint64> defaultGroupId; // the group live for every friend of the account

    // Throws RecordFormatError for mistyped "items" or mistyped members inside.
    static RichMenuGroupList fromJson(const Json &obj);
};

// The group in the reply of a call that creates or copies one: its "group" object, else its
// "item" object, else the reply itself when it has a non-null "id" and a "pages" list; else none.
std::optional<RichMenuGroup> richMenuGroupFrom(const Json &reply);

// ---- Validation -----------------------------------------------------------------------------

// One finding of the check of a group: an error blocks saving, a warning is only shown.
struct RichMenuIssue {
    std::optional<int> areaIndex; // 0-based within its page; none for page and group issues
    std::optional<int> pageIndex; // none for group issues
    // "name", "pages", "page_name", "chat_bar_text", "areas", "overlap", "bounds", "label", "data",
    // "uri", "text", "page" or "type": the views mark the matching input by it.
    QString field;
    QString message;
    bool warning = false;

    // "區塊 " + (area index + 1) + "：" + message with an area index, else the message alone.
    QString toString() const;

    friend bool operator==(const RichMenuIssue &, const RichMenuIssue &) = default;
};

// A list of issues with its two selections.
class RichMenuIssueList : public QList<RichMenuIssue> {
public:
    using QList<RichMenuIssue>::QList;
    RichMenuIssueList() = default;
    RichMenuIssueList(const QList<RichMenuIssue> &list) : QList<RichMenuIssue>(list) {}

    // The issues that are no warnings, in order.
    RichMenuIssueList errors() const;
    // The issues of page `index`, in order (group issues belong to no page).
    RichMenuIssueList forPage(int index) const;
};

// The number of Unicode code points of a text: every length limit of the rich menus counts it.
int charCount(const QString &text);
// A complete https link: the trimmed text parses as a URI reference with the scheme "https" (in any
// case) and a host, and the text holds no space anywhere.
bool isValidHttpsUrl(const QString &text);

// Every issue of a group: the group's own, then page by page.
RichMenuIssueList validateGroup(const RichMenuGroup &group);
// The issues of one page and of its areas, with the overlap warnings.
RichMenuIssueList validateRichMenu(const RichMenu &page, int pageCount, int pageIndex);
// The issues of one area; `height` is the page image's height.
RichMenuIssueList validateArea(const RichMenuArea &area, int areaIndex, int height, int pageCount, int pageIndex);

// ---- Placing areas --------------------------------------------------------------------------

// `v` rounded to the nearest multiple of 10, halves away from zero: 954.9 → 950, 955 → 960,
// −5 → −10. Results beyond ±2^30 saturate there; a value that is no number gives 0.
int snap10(double v);

// A new area for a page of that size (600 × 500 on a large page, 600 × 420 on a small one) in the
// middle of the page on the 10-pixel grid, moved diagonally by 60 while it would sit exactly on an
// existing area (at most 20 times); its action is `defaultActionFor`(number of areas + 1).
RichMenuArea newAreaFor(const QString &size, const QList<RichMenuArea> &areas);

// `total` (≥ 0) in n integer parts that differ by at most one, the larger first; empty for n < 1.
QList<int> splitEven(int total, int n);
// The same for a total of either sign: a negative total gives the negated parts of −total.
QList<int> splitEvenSigned(int total, int n);

// A LINE user id: "U" and 32 lower-case hexadecimal digits, the whole trimmed text.
bool isLineUserId(const QString &text);

} // namespace tovalia
