#include "update/bank_changes_dialog.h"

#include "common/value_helpers.h"
#include "lang/text_ids.h"
#include "session/app_state.h"
#include "update/change_names.h"
#include "widgets/mnemonics_ui.h"
#include "widgets/screen_fit_ui.h"
#include "widgets/window_style_ui.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>

namespace {

constexpr int Client_Width = 640;
constexpr int Client_Height = 420;
constexpr int Left = 16;

// Maps a section to the id of its heading text, not to the text itself, so the caller looks it up
// in the current language. A value outside the enumeration falls back to the Parameters heading.
int Section_Text(TChange_Section section)
{
    switch (section) {
    case TChange_Section::Parameters:
        return Txt::Boot_Changes_Parameters;
    case TChange_Section::Header:
        return Txt::Boot_Changes_Header;
    case TChange_Section::Secrets:
        return Txt::Boot_Changes_Secrets;
    case TChange_Section::Variables:
        return Txt::Boot_Changes_Variables;
    case TChange_Section::Known_Certificates:
        return Txt::Boot_Changes_Known_Certificates;
    }
    return Txt::Boot_Changes_Parameters;
}

} // namespace

TFBank_Changes::TFBank_Changes(TApp_State& app, QWidget* parent)
    : QDialog(parent)
    , App(app)
{
    setObjectName(QStringLiteral("FBank_Changes"));
    Window_Style::Setup_Dialog(this);
    setFont(QFont(Window_Style::Font_Family(), 9));
    setFixedSize(Client_Width, Client_Height);

    L_SW_Code = Window_Style::Make_SW_Code(this);
    L_SW_Desc = Window_Style::Make_SW_Desc(this);
    Window_Style::Place_Title(L_SW_Code, L_SW_Desc, Client_Width);

    TV_Changes = Window_Style::Make_Row_List(this, QStringLiteral("TV_Changes"), 2);
    TV_Changes->setGeometry(Left, 72, Client_Width - 2 * Left, Client_Height - 72 - 48);
    TV_Changes->setColumnWidth(0, 220);

    Btn_Close = new QPushButton(this);
    Btn_Close->setObjectName(QStringLiteral("Btn_Close"));
    Btn_Close->setGeometry(Client_Width - Left - 110, Client_Height - 38, 110, 28);
    connect(Btn_Close, &QPushButton::clicked, this, &TFBank_Changes::accept);

    Set_Lang();
    Follow_Language(App.Lang_Windows, TLang_Order::Others);
}

void TFBank_Changes::Set_Lang()
{
    const TLang_Strings& t = App.Lang;
    setWindowTitle(t[Txt::Boot_Changes_Title]);
    L_SW_Desc->setText(t[Txt::Boot_Changes_Title]);
    TV_Changes->setHeaderLabels({t[Txt::Boot_Changes_Field], t[Txt::Boot_Changes_Change]});
    Btn_Close->setText(t[Txt::Boot_Changes_Close]);
    Fill();
    Assign_Mnemonics(this);
}

void TFBank_Changes::Set_Changes(const std::vector<TBank_Change>& changes)
{
    Changes = changes;
    Decimal_Separator = Get_Decimal_Separator();
    Fill();
}

void TFBank_Changes::Fill()
{
    const TLang_Strings& t = App.Lang;
    TChange_Words words;
    words.Added = t[Txt::Boot_Changes_Added];
    words.Removed = t[Txt::Boot_Changes_Removed];
    words.Changed = t[Txt::Boot_Changes_Changed];
    words.Moved = t[Txt::Boot_Changes_Moved];
    words.Short_Fingerprints = true;

    TV_Changes->clear();
    QTreeWidgetItem* section_item = nullptr;
    std::optional<TChange_Section> section;
    for (const TBank_Change& change : Changes) {
        if (change.Section != section) {
            section = change.Section;
            section_item = new QTreeWidgetItem(TV_Changes, {t[Section_Text(change.Section)]});
            QFont bold = section_item->font(0);
            bold.setBold(true);
            section_item->setFont(0, bold);
            section_item->setFirstColumnSpanned(true);
        }
        // The forms' names and the user's numbers over the decoder's.
        const TBank_Change shown = Change_In_User_Numbers(change, Decimal_Separator);
        const QString subject = Change_Subject_Shown(change, t);
        auto* item = new QTreeWidgetItem(section_item, {subject, Change_Description(shown, words)});
        // The whole values (full fingerprints, long texts) where the column cuts them; the
        // subject's hint also names the field as the banks do.
        TChange_Words full = words;
        full.Short_Fingerprints = false;
        item->setToolTip(1, Change_Description(shown, full));
        if (const QString key = Change_Subject(change); key != subject)
            item->setToolTip(0, subject + u'\n' + key);
    }
    TV_Changes->expandAll();
    // The forms' labels are longer than the decoder's names: the first column takes what
    // they need, up to half the list.
    TV_Changes->resizeColumnToContents(0);
    TV_Changes->setColumnWidth(0, qBound(220, TV_Changes->columnWidth(0), TV_Changes->width() / 2));
}

void TFBank_Changes::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        Place_On_Show(this, App.Settings);
}
