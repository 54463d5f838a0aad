#include "widgets/mnemonics_ui.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QList>
#include <QRadioButton>
#include <QSet>
#include <QTabBar>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <vector>

namespace {

// What the caption read before it was marked, and what it was set to; a text that
// differs from the mark was set anew by the window.
constexpr const char* Plain_Property = "tessara_plain_caption";
constexpr const char* Marked_Property = "tessara_marked_caption";

// One caption of the window with the places of its possible letters, in the order they
// are preferred: the starts of words, then every other letter or digit.
struct TCaption {
    std::function<void(const QString&)> Set;
    QString Plain;
    std::vector<qsizetype> Word_Starts;
    std::vector<qsizetype> Others;
    qsizetype Chosen = -1;
};

QChar Key_Of(QChar c)
{
    return c.toUpper();
}

void Find_Candidates(TCaption& caption)
{
    const QString& t = caption.Plain;
    QSet<QChar> seen;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (!c.isLetterOrNumber() || c.isSurrogate())
            continue;
        const bool word_start = i == 0 || !t[i - 1].isLetterOrNumber();
        if (word_start && !seen.contains(Key_Of(c))) {
            seen.insert(Key_Of(c));
            caption.Word_Starts.push_back(i);
        }
    }
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (!c.isLetterOrNumber() || c.isSurrogate() || seen.contains(Key_Of(c)))
            continue;
        seen.insert(Key_Of(c));
        caption.Others.push_back(i);
    }
}

QString Marked(const QString& plain, qsizetype chosen)
{
    QString marked;
    marked.reserve(plain.size() + 2);
    for (qsizetype i = 0; i < plain.size(); ++i) {
        if (i == chosen)
            marked += u'&';
        if (plain[i] == u'&')
            marked += u'&';
        marked += plain[i];
    }
    return marked;
}

// The caption a widget shows now, read through what was set last.
QString Plain_Of(const QObject* owner, const QString& text, const char* plain_name, const char* marked_name)
{
    if (owner->property(marked_name).toString() == text && owner->property(plain_name).isValid())
        return owner->property(plain_name).toString();
    return text;
}

// Letters for the captions in their order: first the start of a word, then any letter of
// the caption, and where the captions would run out, letters are moved between them so
// that as many as possible get one.
void Choose(std::vector<TCaption>& captions, const QSet<QChar>& taken_before)
{
    QHash<QChar, size_t> owner;
    const auto key = [&](const TCaption& c, qsizetype at) { return Key_Of(c.Plain[at]); };
    const auto free = [&](QChar k) { return !owner.contains(k) && !taken_before.contains(k); };
    for (size_t i = 0; i < captions.size(); ++i)
        for (qsizetype at : captions[i].Word_Starts)
            if (free(key(captions[i], at))) {
                captions[i].Chosen = at;
                owner.insert(key(captions[i], at), i);
                break;
            }
    for (size_t i = 0; i < captions.size(); ++i) {
        if (captions[i].Chosen >= 0)
            continue;
        for (qsizetype at : captions[i].Others)
            if (free(key(captions[i], at))) {
                captions[i].Chosen = at;
                owner.insert(key(captions[i], at), i);
                break;
            }
    }
    // An augmenting path: a caption left without takes a letter whose holder can move on
    // to another of its own.
    std::function<bool(size_t, QSet<QChar>&)> place = [&](size_t i, QSet<QChar>& visited) {
        for (const auto* list : {&captions[i].Word_Starts, &captions[i].Others})
            for (qsizetype at : *list) {
                const QChar k = key(captions[i], at);
                if (taken_before.contains(k) || visited.contains(k))
                    continue;
                visited.insert(k);
                const auto holder = owner.constFind(k);
                if (holder == owner.cend() || place(*holder, visited)) {
                    if (captions[i].Chosen >= 0 && owner.value(key(captions[i], captions[i].Chosen)) == i)
                        owner.remove(key(captions[i], captions[i].Chosen));
                    captions[i].Chosen = at;
                    owner.insert(k, i);
                    return true;
                }
            }
        return false;
    };
    for (size_t i = 0; i < captions.size(); ++i) {
        if (captions[i].Chosen >= 0 || (captions[i].Word_Starts.empty() && captions[i].Others.empty()))
            continue;
        QSet<QChar> visited;
        place(i, visited);
    }
}

TCaption Button_Caption(QAbstractButton* button)
{
    TCaption c;
    c.Plain = Plain_Of(button, button->text(), Plain_Property, Marked_Property);
    c.Set = [button, plain = c.Plain](const QString& marked) {
        button->setProperty(Plain_Property, plain);
        button->setProperty(Marked_Property, marked);
        if (button->text() != marked)
            button->setText(marked);
    };
    return c;
}

// The buttons that leave the window: the user reaches for their letters without looking, so
// no other caption may take them.
bool Is_Closing(QAbstractButton* button)
{
    static const QStringList names{QStringLiteral("Btn_OK"), QStringLiteral("Btn_Cancel"),
                                   QStringLiteral("Btn_Close")};
    if (names.contains(button->objectName()))
        return true;
    const auto* box = qobject_cast<const QDialogButtonBox*>(button->parentWidget());
    if (!box)
        return false;
    const QDialogButtonBox::ButtonRole role = box->buttonRole(button);
    return role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::RejectRole;
}

} // namespace

void Assign_Mnemonics(QWidget* window)
{
    if (!window)
        return;
    // OK, Cancel and Close choose first, so that they keep their first letters; then the
    // window's other buttons, the tabs, and the check boxes, which show only on their page.
    std::vector<TCaption> closing;
    std::vector<TCaption> captions;
    std::vector<TCaption> boxes;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        // Icon buttons without a caption, and the toolkit's own arrows and clear buttons.
        if (button->window() != window || button->text().isEmpty())
            continue;
        if (button->objectName().startsWith(QStringLiteral("qt_"))
            || (button->parentWidget() && button->parentWidget()->inherits("QTabBar")))
            continue;
        if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
            boxes.push_back(Button_Caption(button));
        else if (Is_Closing(button))
            closing.push_back(Button_Caption(button));
        else
            captions.push_back(Button_Caption(button));
    }
    captions.insert(captions.begin(), closing.begin(), closing.end());
    for (QTabBar* bar : window->findChildren<QTabBar*>()) {
        if (bar->window() != window)
            continue;
        for (int i = 0; i < bar->count(); ++i) {
            const QByteArray plain_name = QByteArray(Plain_Property) + QByteArray::number(i);
            const QByteArray marked_name = QByteArray(Marked_Property) + QByteArray::number(i);
            TCaption c;
            c.Plain = Plain_Of(bar, bar->tabText(i), plain_name.constData(), marked_name.constData());
            c.Set = [bar, i, plain_name, marked_name, plain = c.Plain](const QString& marked) {
                bar->setProperty(plain_name.constData(), plain);
                bar->setProperty(marked_name.constData(), marked);
                if (bar->tabText(i) != marked)
                    bar->setTabText(i, marked);
            };
            captions.push_back(c);
        }
    }
    captions.insert(captions.end(), boxes.begin(), boxes.end());
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->window() != window || !label->buddy() || label->textFormat() == Qt::RichText)
            continue;
        TCaption c;
        c.Plain = Plain_Of(label, label->text(), Plain_Property, Marked_Property);
        c.Set = [label, plain = c.Plain](const QString& marked) {
            label->setProperty(Plain_Property, plain);
            label->setProperty(Marked_Property, marked);
            if (label->text() != marked)
                label->setText(marked);
        };
        captions.push_back(c);
    }
    for (TCaption& c : captions)
        Find_Candidates(c);
    Choose(captions, {});
    for (const TCaption& c : captions)
        c.Set(Marked(c.Plain, c.Chosen));
}

void Add_Mnemonic(QAbstractButton* button)
{
    QSet<QChar> taken;
    QWidget* window = button->window();
    for (QAbstractButton* other : window->findChildren<QAbstractButton*>())
        if (other != button && other->window() == window)
            if (const QChar k = Mnemonic_Of(other->text()); !k.isNull())
                taken.insert(k);
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->buddy() && label->window() == window)
            if (const QChar k = Mnemonic_Of(label->text()); !k.isNull())
                taken.insert(k);
    std::vector<TCaption> captions{Button_Caption(button)};
    Find_Candidates(captions[0]);
    Choose(captions, taken);
    captions[0].Set(Marked(captions[0].Plain, captions[0].Chosen));
}

QString Plain_Caption(const QString& text)
{
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        else if (text[i] == u'&')
            continue;
        plain += text[i];
    }
    return plain;
}

QChar Mnemonic_Of(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return Key_Of(text[i + 1]);
        ++i;
    }
    return {};
}
